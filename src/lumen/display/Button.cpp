/*
 * Swaps textures, scale and opacity on a content sprite as touches and setters move the button
 * between its states. Touch events arrive at onTouch, which reads the touch phase and calls
 * setState; setState resets the content and applies the look of the new state, with a missing
 * texture replaced by the up texture in setStateTexture. The press area is captured when a touch
 * begins and decides, while the touch moves, between "down" and "up". The label is built on demand
 * by createTextField and joins the content only through setText.
 */
#include "lumen/display/Button.h"

#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "lumen/display/Stage.h"
#include "lumen/events/TouchEvent.h"
#include "lumen/text/TextField.h"
#include "lumen/textures/Texture.h"
#include "platform/runtime/Capabilities.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

namespace lumen {

using platform::Listener;
using platform::Rectangle;
using platform::Ref;

namespace {
// Runs inside the constructor's initialiser list, so a null texture throws before the body image
// is made from it.
const Ref<Texture>& checkedUpState(const Ref<Texture>& upState) {
    if (!upState) throw platform::ArgumentError("Texture 'upState' cannot be null");
    return upState;
}
}  // namespace

Button::Button(const Ref<Texture>& upState, std::string_view text, const Ref<Texture>& downState,
               const Ref<Texture>& overState, const Ref<Texture>& disabledState)
    : mUpState(checkedUpState(upState)),
      mDownState(downState),
      mOverState(overState),
      mDisabledState(disabledState),
      mContents(platform::makeRef<Sprite>()),
      mBody(platform::makeRef<Image>(upState)),
      mScaleWhenDown(downState ? 1.0 : 0.9),
      mAlphaWhenDisabled(disabledState ? 1.0 : 0.5),
      mState(ButtonState::UP) {
    // Must precede setText, which sizes a new label from these bounds.
    mTextBounds = Rectangle(0, 0, mBody->width(), mBody->height());
    mContents->addChild(mBody);
    addChild(mContents);
    addEventListener(TouchEvent::TOUCH, Listener(this, &Button::onTouch));
    setTouchGroup(true);
    setText(text);
}

Button::~Button() = default;

void Button::dispose() {
    // The label may be off the button just now.
    if (mTextField) mTextField->dispose();
    DisplayObjectContainer::dispose();
}

void Button::readjustSize(bool resetTextBounds) {
    mBody->readjustSize();
    // Without a label the stored text bounds stay as they are, since setTextBounds would create
    // one.
    if (resetTextBounds && mTextField) setTextBounds(Rectangle(0, 0, mBody->width(), mBody->height()));
}

void Button::setState(std::string_view value) {
    if (value != ButtonState::UP && value != ButtonState::DOWN && value != ButtonState::OVER &&
        value != ButtonState::DISABLED)
        throw platform::ArgumentError("Invalid button state: " + std::string(value));
    mState.assign(value);

    // Back to neutral first, so the scale, offset or fade of the state before does not carry over
    // into the new one.
    Sprite& contents = *mContents;
    contents.setY(0);
    contents.setX(0);
    contents.setAlpha(1);
    contents.setScaleY(1);
    contents.setScaleX(1);

    // Shrinks or grows the content around the body's centre.
    auto scaleAroundCentre = [&](double scale) {
        contents.setScaleY(scale);
        contents.setScaleX(scale);
        // The offset is half of the size lost: a body 100 wide at scale 0.9 becomes 90 wide and
        // moves right by 0.1 * 0.5 * 100 = 5.
        contents.setX((1.0 - scale) * 0.5 * mBody->width());
        contents.setY((1.0 - scale) * 0.5 * mBody->height());
    };
    if (mState == ButtonState::DOWN) {
        setStateTexture(mDownState);
        contents.setAlpha(mAlphaWhenDown);
        scaleAroundCentre(mScaleWhenDown);
    } else if (mState == ButtonState::UP) {
        setStateTexture(mUpState);
    } else if (mState == ButtonState::OVER) {
        setStateTexture(mOverState);
        scaleAroundCentre(mScaleWhenOver);
    } else {
        setStateTexture(mDisabledState);
        contents.setAlpha(mAlphaWhenDisabled);
    }
}

void Button::setEnabled(bool value) {
    // Setting the same value again must not put a pressed or hovered button back to "up".
    if (mEnabled == value) return;
    mEnabled = value;
    setState(value ? ButtonState::UP : ButtonState::DISABLED);
}

std::string Button::text() const { return mTextField ? mTextField->text() : std::string(); }

void Button::setText(std::string_view value) {
    if (value.empty()) {
        if (mTextField) {
            mTextField->setText(value);
            mTextField->removeFromParent();
        }
        return;
    }
    // Runs for an existing label too, and so also puts it back on the text bounds.
    createTextField();
    mTextField->setText(value);
    if (!mTextField->parent()) mContents->addChild(mTextField);
}

std::string Button::fontName() const { return mTextField ? mTextField->fontName() : "Verdana"; }
void Button::setFontName(std::string_view value) {
    createTextField();
    mTextField->setFontName(value);
}
double Button::fontSize() const { return mTextField ? mTextField->fontSize() : 12; }
void Button::setFontSize(double value) {
    createTextField();
    mTextField->setFontSize(value);
}
uint32_t Button::fontColor() const { return mTextField ? mTextField->color() : 0x000000; }
void Button::setFontColor(uint32_t value) {
    createTextField();
    mTextField->setColor(value);
}
bool Button::fontBold() const { return mTextField ? mTextField->bold() : false; }
void Button::setFontBold(bool value) {
    createTextField();
    mTextField->setBold(value);
}
std::string Button::textHAlign() const { return mTextField ? mTextField->hAlign() : HAlign::CENTER; }
void Button::setTextHAlign(std::string_view value) {
    createTextField();
    mTextField->setHAlign(value);
}
std::string Button::textVAlign() const { return mTextField ? mTextField->vAlign() : VAlign::CENTER; }
void Button::setTextVAlign(std::string_view value) {
    createTextField();
    mTextField->setVAlign(value);
}

// Creates the label if needed but does not show it; it joins the content with the first non-empty
// text.
void Button::setTextBounds(const Rectangle& value) {
    mTextBounds = value;
    createTextField();
}

void Button::createTextField() {
    if (!mTextField) {
        // The constructor is given whole numbers, so the exact width and height are set again
        // below.
        mTextField = platform::makeRef<TextField>(platform::toInt32(mTextBounds.width),
                                                  platform::toInt32(mTextBounds.height), "");
        mTextField->setVAlign(VAlign::CENTER);
        mTextField->setHAlign(HAlign::CENTER);
        mTextField->setTouchable(false);
        mTextField->setAutoScale(true);
        mTextField->setBatchable(true);
    }
    mTextField->setWidth(mTextBounds.width);
    mTextField->setHeight(mTextBounds.height);
    mTextField->setX(mTextBounds.x);
    mTextField->setY(mTextBounds.y);
}

void Button::setUpState(const Ref<Texture>& value) {
    checkedUpState(value);
    if (mUpState == value) return;
    mUpState = value;
    // The new texture is on screen now if the current state is "up" or falls back to it; otherwise
    // a later setState picks it up.
    if (mState == ButtonState::UP || (mState == ButtonState::DISABLED && !mDisabledState) ||
        (mState == ButtonState::DOWN && !mDownState) || (mState == ButtonState::OVER && !mOverState))
        setStateTexture(value);
}

void Button::setDownState(const Ref<Texture>& value) {
    if (mDownState == value) return;
    mDownState = value;
    if (mState == ButtonState::DOWN) setStateTexture(value);
}

void Button::setOverState(const Ref<Texture>& value) {
    if (mOverState == value) return;
    mOverState = value;
    if (mState == ButtonState::OVER) setStateTexture(value);
}

void Button::setDisabledState(const Ref<Texture>& value) {
    if (mDisabledState == value) return;
    mDisabledState = value;
    if (mState == ButtonState::DISABLED) setStateTexture(value);
}

uint32_t Button::color() const { return mBody->color(); }
void Button::setColor(uint32_t value) { mBody->setColor(value); }

Sprite* Button::overlay() {
    if (!mOverlay) mOverlay = platform::makeRef<Sprite>();
    mContents->addChild(mOverlay);
    return mOverlay.get();
}

void Button::setStateTexture(const Ref<Texture>& texture) { mBody->setTexture(texture ? texture : mUpState); }

void Button::onTouch(TouchEvent* event) {
    TouchEvent& touchEvent = platform::deref(event, "event");
    // Set before the enabled check, so a disabled button puts the cursor back to "auto".
    platform::Mouse::setCursor(mUseHandCursor && mEnabled && touchEvent.interactsWith(this) ? "button" : "auto");

    const Touch* touch = touchEvent.getTouch(this);
    if (!mEnabled) return;

    // No touch is left on the button, as when a hovering pointer moves away, so the look returns
    // to "up".
    if (!touch) {
        setState(ButtonState::UP);
        return;
    }
    const std::string& phase = touch->phase();
    if (phase == TouchPhase::HOVER) {
        setState(ButtonState::OVER);
    } else if (phase == TouchPhase::BEGAN && mState != ButtonState::DOWN) {
        // Measured before the "down" look is applied, so shrinking the content does not shrink the
        // area. A button from 100 to 200 across gets a press area from 50 to 250.
        getBounds(stage(), &mTriggerBounds);
        mTriggerBounds.x -= MAX_DRAG_DIST;
        mTriggerBounds.y -= MAX_DRAG_DIST;
        mTriggerBounds.height += 2 * MAX_DRAG_DIST;
        mTriggerBounds.width += 2 * MAX_DRAG_DIST;
        setState(ButtonState::DOWN);
    } else if (phase == TouchPhase::MOVED) {
        // Tested against the area frozen at the press and not the current bounds, so the change of
        // size between the two looks cannot make the button flicker. A finger that comes back
        // inside presses it again.
        const bool inside = mTriggerBounds.contains(touch->globalX(), touch->globalY());
        if (mState == ButtonState::DOWN && !inside)
            setState(ButtonState::UP);
        else if (mState == ButtonState::UP && inside)
            setState(ButtonState::DOWN);
    } else if (phase == TouchPhase::ENDED && mState == ButtonState::DOWN) {
        // A touch dragged out of the area has already set the state to "up" and does not get here.
        // The look is restored before the event goes out, so listeners see "up", and a state they
        // set is not overwritten afterwards.
        const bool cancelled = touch->cancelled();
        setState(ButtonState::UP);
        if (!cancelled) dispatchEventWith(Event::TRIGGERED, true);
    }
}

}  // namespace lumen
