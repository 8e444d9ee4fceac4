// The parameter formatters of the call trace lines.
#include "trace_formatters.h"

#include "comrt/variant.h"
#include "string_conversion.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringConv;

SWCharString TraceStringFromBSTR(BSTR value) { return WideToSWCharString(value); }

SWCharString TraceStringFromOutBSTR(const BSTR* value) {
    return value ? WideToSWCharString(*value) : SWCharString();
}

SWCharString TraceStringFromLong(const LONG& value) { return SWCharStringConv::ToString(value, 10); }

SWCharString TraceStringFromLong(const long& value) { return SWCharStringConv::ToString(value, 10); }

// Null gives an empty text here, whereas TraceCallText formats its object pointer without this
// check.
SWCharString TraceStringFromPointer(const void* value) {
    return value ? SWCharStringConv::ToString(value) : SWCharString();
}

namespace {
SWCharString FromPlainVariant(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4:
            return SWCharStringConv::ToString(value.lVal, 10);
        case VT_BSTR:
            return WideToSWCharString(value.bstrVal);
        default:  // VT_EMPTY, VT_ERROR and every other type
            return SWCharString();
    }
}
}  // namespace

SWCharString TraceStringFromVariant(const VARIANT* value) {
    if (!value) return SWCharString();
    if (!(value->vt & VT_BYREF)) return FromPlainVariant(*value);
    // byref and pvarVal share the same union storage, so this check also covers the read through
    // pvarVal below.
    if (!value->byref) return SWCharString();
    // Without the flag the type is what the pointer refers to: 0x4003 (VT_BYREF | VT_I4) gives 3,
    // VT_I4.
    VARTYPE target = static_cast<VARTYPE>(value->vt & ~VT_BYREF);
    // A reference to a VARIANT takes the type of the inner one. If that is itself by reference, it
    // keeps its flag, matches neither type below and gives an empty text.
    if (target == VT_VARIANT) target = value->pvarVal->vt;
    // Only numbers and texts have a trace text: anything else (an object
    // above all) is neither converted nor touched.
    if (target != VT_I4 && target != VT_BSTR) return SWCharString();
    VARIANT copy;
    VariantInit(&copy);
    SWCharString text;
    // The conversion follows the reference and leaves a plain value in copy. The text is taken
    // before VariantClear frees a string held there; a failed conversion leaves it empty.
    if (SUCCEEDED(VariantChangeType(&copy, value, 0, target))) text = FromPlainVariant(copy);
    VariantClear(&copy);
    return text;
}

SWCharString TraceStringFromOutVariant(const VARIANT* value) {
    return value ? TraceStringFromVariant(value) : SWCharString();
}

SWCharString TraceStringFromOutBool(const VARIANT_BOOL* value) {
    if (!value) return SWCharString();
    return SWCharString(*value == VARIANT_TRUE ? u"true" : u"false");
}

// Builds the line's template, with numbered placeholders instead of values. After the object, one
// parameter gives "[%1]" and a tab; three give "[%1]", a tab, then "[%2] [%3]".
SWCharString TraceCallText(const char16_t* prefix, const SWCharString& name, const void* object,
                           int parameterCount) {
    SWCharString text(prefix);
    // Only a size estimate: a placeholder with its separator takes 5 characters, and 8 are set
    // aside. The count must not be negative, as it is cast to size_t.
    text.reserve(64 + name.length() + 8 * static_cast<size_t>(parameterCount));
    text += u":\t[";
    text += name;
    text += u"]\t[";
    text += SWCharStringConv::ToString(object);
    text += u"]\t";
    for (int i = 1; i <= parameterCount; ++i) {
        if (i == 2) text += u'\t';
        if (i > 2) text += u' ';
        text += u'[';
        text += u'%';
        // Yields a single digit, so the numbering holds for up to 9 parameters.
        text += static_cast<char16_t>(u'0' + i);
        text += u']';
        if (i == 1 && parameterCount == 1) text += u'\t';
    }
    return text;
}
