#pragma once

class QStyle;

namespace orlix::fw {

// The toolkit's own style, with its tool-bar overflow arrows read when first
// drawn rather than when a tool bar is made.
QStyle* MakeFrameworkStyle();

}  // namespace orlix::fw
