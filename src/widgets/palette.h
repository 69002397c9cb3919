#pragma once

#include <QString>

// The windows' colours, as Windows colour values (the bytes read red, green, blue from low to
// high), and their one typeface. Two blues are in use, each where its window's design puts it.
namespace palette {

inline constexpr int kGrey = 4802889; // 0x494949: plain texts
inline constexpr int kDeepBlue =
    12147712; // 0xB95C00, RGB 0,92,185: the main window's strong texts, the print button
inline constexpr int kSkyBlue = 14191360; // 0xD88B00, RGB 0,139,216: the popup's count
inline constexpr int kPurple = 16728223;  // 0xFF409F, RGB 159,64,255: the popup's count, other blink
inline constexpr int kGreen = 7003136;  // 0x6ADC00, RGB 0,220,106: hub up, the send button, the popup's blink
inline constexpr int kRed = 255;        // hub down; the attention dialog's frame
inline constexpr int kOrange = 6466815; // 0x62ACFF, RGB 255,172,98: the attention title's blink
inline constexpr int kYellow = 327679;  // 0x04FFFF, RGB 255,255,4: the attention frame's blink
inline constexpr int kAlarmRed = 2039763;     // 0x1F1FD3, RGB 211,31,31: the popup's silence alarm
inline constexpr int kBackGreen = 4096000;    // 0x3E8000, RGB 0,128,62: the popup's "orders again"
inline constexpr int kWaitingBack = 11200767; // 0xAAE8FF, RGB 255,232,170: a row still waiting
inline constexpr int kAttentionTitle =
    3354604; // 0x332FEC, RGB 236,47,51: the attention title's design colour

inline const QString kArial = QStringLiteral("Arial");

} // namespace palette
