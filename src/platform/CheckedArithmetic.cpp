/*
 * Checked division and narrowing to float: each detects the cases that would quietly give an
 * infinity or NaN and throws ArithmeticError with one of the three fixed messages.
 */
#include "platform/CheckedArithmetic.h"

#include <cmath>
#include <limits>

namespace platform {

double CheckedDivide(double a, double b) {
    if (b == 0) {
        // 0 / 0 and NaN / 0 are invalid operations; 1 / 0 is division by zero.
        if (a == 0 || std::isnan(a)) throw ArithmeticError(ErrInvalidOperation);
        throw ArithmeticError(ErrDivisionByZero);
    }
    const double quotient = a / b;
    // 1e308 / 1e-10 overflows; an infinite operand passes through unraised.
    if (std::isinf(quotient) && std::isfinite(a) && std::isfinite(b)) throw ArithmeticError(ErrOverflow);
    return quotient;
}

float CheckedToFloat(double value) {
    // For example, 3.5e38 exceeds the float maximum and rounds to infinity, so it throws.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        // Values that round to the largest float are still representable.
        const float rounded = static_cast<float>(value);
        if (std::isinf(rounded)) throw ArithmeticError(ErrOverflow);
        return rounded;
    }
    return static_cast<float>(value);
}

}  // namespace platform
