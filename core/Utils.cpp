#include "core/Utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Utils {

bool ParseWholeNumber(const char* text, long long low, long long high, long long* out) {
    if (text == nullptr) return false;
    // strtoll would skip leading space and accept "0x"-less oddities such as
    // " 5"; a command line value is digits and nothing else.
    const char* digits = text + (text[0] == '-' || text[0] == '+' ? 1 : 0);
    if (*digits < '0' || *digits > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < low || value > high) return false;
    *out = value;
    return true;
}

const char* itoa(int value) {
    static char text[12];  // "-2147483648"
    // The magnitude in unsigned arithmetic: negating the most negative int
    // would overflow.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char* p = text + sizeof text;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    return p;
}

int FormatNumber(char* destination, size_t destinationSize, uint32_t value, int base, int minimumLength,
                 char (*digit)(int)) {
    if (destination == nullptr || destinationSize == 0) return -1;
    destination[0] = '\0';
    if (base < 2 || digit == nullptr) return -1;
    char reversed[32];  // base 2 gives the most digits
    int n = 0;
    do {
        reversed[n++] = digit(static_cast<int>(value % static_cast<uint32_t>(base)));
        value /= static_cast<uint32_t>(base);
    } while (value != 0);
    int length = minimumLength > n ? minimumLength : n;
    if (static_cast<size_t>(length) >= destinationSize) return -1;
    int pad = length - n;
    for (int i = 0; i < pad; ++i) destination[i] = '0';
    for (int i = 0; i < n; ++i) destination[pad + i] = reversed[n - 1 - i];
    destination[length] = '\0';
    return length;
}

}  // namespace Utils

const char* FloatToString(float value, int decimals) {
    // Sign, 39 integer digits of the largest float, point, 19 decimals.
    static char text[64];
    if (decimals < 0 || decimals > 19) {
        text[0] = '\0';
        return text;
    }
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}
