// VARIANTs on the wire: a D-Bus variant holding an int32 (VT_I4), int16 (VT_I2),
// byte (VT_UI1), boolean (VT_BOOL) or byte array (VT_BSTR, so every 8-bit byte
// survives). A result travels as an array of zero (VT_EMPTY) or one variant.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

#include "com/com.h"

namespace orlix::com {

inline bool VariantToWire(const VARIANT& v, QVariant* out) {
  switch (v.vt) {
    case VT_I4: *out = QVariant::fromValue<qint32>(v.lVal); return true;
    case VT_I2: *out = QVariant::fromValue<qint16>(v.iVal); return true;
    case VT_UI1: *out = QVariant::fromValue<uchar>(v.bVal); return true;
    case VT_BOOL: *out = QVariant::fromValue<bool>(v.boolVal != 0); return true;
    case VT_BSTR:
      *out = QVariant::fromValue(QByteArray(v.bstrVal ? v.bstrVal : "", static_cast<int>(SysStringByteLen(v.bstrVal))));
      return true;
    default: return false;
  }
}

// The variant is initialised by the caller; false for a kind that does not travel.
inline bool WireToVariant(const QVariant& w, VARIANT* out) {
  switch (w.metaType().id()) {
    case QMetaType::Int: out->vt = VT_I4; out->lVal = w.value<qint32>(); return true;
    case QMetaType::Short: out->vt = VT_I2; out->iVal = w.value<qint16>(); return true;
    case QMetaType::UChar: out->vt = VT_UI1; out->bVal = w.value<uchar>(); return true;
    case QMetaType::Bool: out->vt = VT_BOOL; out->boolVal = w.toBool() ? VARIANT_TRUE : VARIANT_FALSE; return true;
    case QMetaType::QByteArray: {
      QByteArray b = w.toByteArray();
      out->bstrVal = SysAllocStringByteLen(b.constData(), static_cast<UINT>(b.size()));
      if (!out->bstrVal) return false;
      out->vt = VT_BSTR;
      return true;
    }
    default: return false;
  }
}

}  // namespace orlix::com
