// The code page 437 bytes that the programs draw with.  Every byte outside
// plain ASCII that either program writes is named here, once.
#pragma once

namespace cp437 {

inline constexpr char kLightShade = '\xB0';       // ░
inline constexpr char kVertical = '\xB3';         // │
inline constexpr char kVerticalDoubleLeft = '\xB5';   // ╡
inline constexpr char kDownLeft = '\xBF';         // ┐
inline constexpr char kUpHorizontal = '\xC1';     // ┴
inline constexpr char kDownHorizontal = '\xC2';   // ┬
inline constexpr char kHorizontal = '\xC4';       // ─
inline constexpr char kVerticalDoubleRight = '\xC6';  // ╞
inline constexpr char kUpRight = '\xC0';          // └
inline constexpr char kDoubleHorizontal = '\xCD'; // ═
inline constexpr char kUpDoubleHorizontal = '\xCF';   // ╧
inline constexpr char kUpLeft = '\xD9';           // ┘
inline constexpr char kDownRight = '\xDA';        // ┌
inline constexpr char kBlackSquare = '\xFE';      // ■

// Progress lines of both programs begin with this.
inline constexpr char kProgressMark[] = {kBlackSquare, ' ', '\0'};

}  // namespace cp437
