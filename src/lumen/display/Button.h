#pragma once
// A container that shows a texture per interaction state and turns a completed tap into a
// bubbling "triggered" event.
//
// Everything it shows sits in one content sprite, which is scaled and faded per state: without a
// down texture the picture shrinks to 90 % around its centre while pressed, and without a disabled
// texture it shows at half opacity while disabled. Every state texture is drawn in the body's size
// (the up texture's, or the current texture's after readjustSize).
//
// A tap triggers when it began on the button, ended while the button was still down (the finger
// never went more than MAX_DRAG_DIST points beyond the button's bounds, or came back), the button
// stayed enabled, and the touch was not cancelled.
//
// A label (a text field, centred in the text bounds and shrunk to fit) shows on top of the body
// while the text is not empty; the font setters make it even then, ready for the first text.

#include <string>
#include <string_view>

#include "lumen/display/ButtonState.h"
#include "lumen/display/DisplayObjectContainer.h"
#include "platform/geom/Geom.h"

namespace lumen {

class Image;
class Sprite;
class TextField;
class Texture;
class TouchEvent;

class Button : public DisplayObjectContainer {
public:
    static constexpr double MAX_DRAG_DIST = 50;

    // ArgumentError "Texture 'upState' cannot be null" without an up texture.
    explicit Button(const platform::Ref<Texture>& upState, std::string_view text = {},
                    const platform::Ref<Texture>& downState = nullptr, const platform::Ref<Texture>& overState = nullptr,
                    const platform::Ref<Texture>& disabledState = nullptr);
    ~Button() override;

    // Disposes the content, not the textures.
    void dispose() override;

    // The button's own flag: the platform cursor shows a hand while an enabled button is touched
    // or hovered.
    bool useHandCursor() const override { return mUseHandCursor; }
    void setUseHandCursor(bool value) override { mUseHandCursor = value; }

    // The body takes the size of its current texture.
    virtual void readjustSize(bool resetTextBounds = true);

    // One of the ButtonState names; setting one applies its look in full, also when it is the
    // current one. ArgumentError "Invalid button state: " + name for any other name, which leaves
    // the button as it was.
    const std::string& state() const noexcept { return mState; }
    virtual void setState(std::string_view value);

    // Take effect at the next state change.
    double scaleWhenDown() const noexcept { return mScaleWhenDown; }
    virtual void setScaleWhenDown(double value) { mScaleWhenDown = value; }
    double scaleWhenOver() const noexcept { return mScaleWhenOver; }
    virtual void setScaleWhenOver(double value) { mScaleWhenOver = value; }
    double alphaWhenDown() const noexcept { return mAlphaWhenDown; }
    virtual void setAlphaWhenDown(double value) { mAlphaWhenDown = value; }
    double alphaWhenDisabled() const noexcept { return mAlphaWhenDisabled; }
    virtual void setAlphaWhenDisabled(double value) { mAlphaWhenDisabled = value; }

    // A disabled button shows its disabled look and ignores touches; enabling it again shows "up".
    bool enabled() const noexcept { return mEnabled; }
    virtual void setEnabled(bool value);

    // The label's text; empty without a label. An empty text takes the label off the button and
    // keeps it, with its settings, for the next text.
    virtual std::string text() const;
    virtual void setText(std::string_view value);
    // The label's font, size, colour, weight and alignment; without a label the text-field
    // defaults ("Verdana", 12, black, regular, centred). Setting one makes the label.
    virtual std::string fontName() const;
    virtual void setFontName(std::string_view value);
    virtual double fontSize() const;
    virtual void setFontSize(double value);
    virtual uint32_t fontColor() const;
    virtual void setFontColor(uint32_t value);
    virtual bool fontBold() const;
    virtual void setFontBold(bool value);
    virtual std::string textHAlign() const;
    virtual void setTextHAlign(std::string_view value);
    virtual std::string textVAlign() const;
    virtual void setTextVAlign(std::string_view value);
    // The label's area in the content's space; the body's area at first.
    platform::Rectangle textBounds() const { return mTextBounds; }
    virtual void setTextBounds(const platform::Rectangle& value);

    // A new up texture shows at once in "up", and in every state that has no texture of its own.
    // ArgumentError "Texture 'upState' cannot be null", keeping the old one.
    Texture* upState() const noexcept { return mUpState.get(); }
    virtual void setUpState(const platform::Ref<Texture>& value);
    // Null shows the up texture in that state.
    Texture* downState() const noexcept { return mDownState.get(); }
    virtual void setDownState(const platform::Ref<Texture>& value);
    Texture* overState() const noexcept { return mOverState.get(); }
    virtual void setOverState(const platform::Ref<Texture>& value);
    Texture* disabledState() const noexcept { return mDisabledState.get(); }
    virtual void setDisabledState(const platform::Ref<Texture>& value);

    // Tints the button's picture.
    virtual uint32_t color() const;
    virtual void setColor(uint32_t value);

    // A sprite on top of everything the button shows, made on first use; each call puts it on top
    // again.
    virtual Sprite* overlay();

private:
    // Makes the label when there is none, and places it on the text bounds.
    void createTextField();
    void onTouch(TouchEvent* event);
    void setStateTexture(const platform::Ref<Texture>& texture);

    platform::Ref<Texture> mUpState;
    platform::Ref<Texture> mDownState;
    platform::Ref<Texture> mOverState;
    platform::Ref<Texture> mDisabledState;
    platform::Ref<Sprite> mContents;
    platform::Ref<Image> mBody;
    platform::Ref<TextField> mTextField;
    platform::Rectangle mTextBounds;
    platform::Ref<Sprite> mOverlay;
    double mScaleWhenDown;
    double mScaleWhenOver = 1.0;
    double mAlphaWhenDown = 1.0;
    double mAlphaWhenDisabled;
    bool mUseHandCursor = true;
    bool mEnabled = true;
    std::string mState;
    // The stage area in which a pressed touch keeps the button down.
    platform::Rectangle mTriggerBounds;
};

}  // namespace lumen
