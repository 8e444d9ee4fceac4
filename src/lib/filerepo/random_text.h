// Random text for names and tokens that must not be guessed.
#pragma once

#include <cstddef>
#include <string>

// count random bytes from the kernel as lower-case hexadecimal digits; throws
// std::runtime_error when the kernel gives none.
std::string RandomHex(std::size_t count);
