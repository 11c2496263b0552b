#pragma once
// Folding of the ASCII letters A to Z, the only case the program ever ignores (member names,
// host names, markers in GBK text). Like text/types.h this header depends on nothing, so every
// layer, the platform stand-ins included, may use it.

// The lower-case letter for an upper-case ASCII letter; any other byte or unit as it is.
template <typename Unit>
constexpr Unit fold_ascii(Unit unit) {
  return unit >= Unit('A') && unit <= Unit('Z') ? static_cast<Unit>(unit + ('a' - 'A')) : unit;
}
