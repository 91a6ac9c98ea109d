// Growing a control's box about its alignment.
#include "ui/text_fit.h"

#include "ui/dialog_styles.h"

Span spanToFit(Span box, int needed, std::uint32_t style, bool isStatic) {
    // extra is how much wider the text is than the box; a centred box moves left by half of it,
    // the odd pixel going right: box {100, 40}, needed 45 gives extra 5 and {98, 45}.
    const int extra = needed - box.width;
    if (extra <= 0) {
        return box;
    }
    const std::uint32_t alignment = isStatic ? (style & kSsTypeMask) : kSsLeft;
    switch (alignment) {
        case kSsCenter:
            return Span{box.left - extra / 2, needed};
        case kSsRight:
            return Span{box.left - extra, needed};
        default:
            return Span{box.left, needed};
    }
}

// Checked in order: wider than the limits takes the limits whole, else crossing the right edge
// moves left, else crossing the left edge moves right: box {90, 20} in {0, 100} becomes {80, 20}.
Span keepInside(Span box, Span limits) {
    if (box.width >= limits.width) {
        return limits;
    }
    const int limitRight = limits.left + limits.width;
    if (box.left + box.width > limitRight) {
        return Span{limitRight - box.width, box.width};
    }
    if (box.left < limits.left) {
        return Span{limits.left, box.width};
    }
    return box;
}
