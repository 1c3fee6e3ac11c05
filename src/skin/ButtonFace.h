// Which face and text colour a picture button shows in a given state.
#pragma once

#include <cstdint>

namespace tarvelon::skin {

// The five faces a picture button keeps; the index also picks its text colour.
enum class Face : uint8_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3, On = 4 };
inline constexpr int kFaceCount = 5;

// The state that decides the face.
struct ButtonState
{
    bool enabled = true;
    bool pairMode = false;
    bool pairSelected = false;
    bool pressed = false;
    bool hover = false;
    bool on = false;
};

// What to paint: one of the five faces, or one surface of the pair.
struct FaceChoice
{
    enum class Source : uint8_t { Face, PairFirst, PairSecond };
    Source source = Source::Face;
    Face face = Face::Normal;   // meaningful when source is Face
    Face colour = Face::Normal; // the text colour to use

    bool operator==(const FaceChoice&) const = default;
    bool IsNormalFace() const { return source == Source::Face && face == Face::Normal; }
};

// The first rule that applies: disabled, pair mode, pressed, hover, on, normal.
// The pair shows its second surface while the selected value is set and uses the
// normal text colour.
constexpr FaceChoice ChooseFace(const ButtonState& s)
{
    using S = FaceChoice::Source;
    if (!s.enabled) {
        return {S::Face, Face::Disabled, Face::Disabled};
    }
    if (s.pairMode) {
        return {s.pairSelected ? S::PairSecond : S::PairFirst, Face::Normal, Face::Normal};
    }
    if (s.pressed) {
        return {S::Face, Face::Pressed, Face::Pressed};
    }
    if (s.hover) {
        return {S::Face, Face::Hover, Face::Hover};
    }
    if (s.on) {
        return {S::Face, Face::On, Face::On};
    }
    return {S::Face, Face::Normal, Face::Normal};
}

} // namespace tarvelon::skin
