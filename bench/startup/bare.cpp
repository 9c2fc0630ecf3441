// The yardstick of the start-up benchmark: a toolkit program with a main window
// and an MDI area, nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("bare toolkit program");
  window.setCentralWidget(new QMdiArea);
  window.resize(853, 682);
  window.show();
  return app.exec();
}
