// The main object's background music: the menu track and the level track, each loaded once per
// launch when loading is over, looped by starting it again from its beginning, and switched every
// frame by the keys "soundoff", "bgm" and "battlestop" and by the application's activity.
//
// A track that has just loaded, or whose switch has stopped it, starts only when its switch finds
// the keys select it; and coming back to the foreground restarts a track only when its switch has
// not stopped it. So muted music never sounds, not even for one frame.

#include "game/settings/Settings.h"
#include "game/shell/Gloamreach.h"

using platform::Callback;
using platform::NativeEvent;

namespace game {

void Gloamreach::Playsound() { loadTrack(mMenuTrack, MENU_TRACK, &Gloamreach::SoundOff); }

void Gloamreach::Playsound2() { loadTrack(mLevelTrack, LEVEL_TRACK, &Gloamreach::SoundOff2); }

void Gloamreach::loadTrack(Track& track, const std::string& file, void (Gloamreach::*SoundOff)()) {
    Track* t = &track;
    track.played = Callback([this, t] {
        if (t->Tchannel) t->Tchannel->removeEventListener(platform::SoundChannel::SOUND_COMPLETE, t->played);
        startTrack(*t);
    });
    track.MSound = platform::makeRef<platform::Sound>();
    platform::Sound* sound = track.MSound.get();
    track.MSound->addEventListener(platform::Sound::COMPLETE,
                                   Callback::withSelf([this, t, sound, SoundOff](const Callback& soundcmp) {
                                       sound->removeEventListener(platform::Sound::COMPLETE, soundcmp);
                                       platform::NativeStage& nativeStage = platform::deref(stage(), "the native stage");
                                       mStageHandlers.emplace_back(nativeStage.addEventListener(
                                           NativeEvent::ENTER_FRAME, Callback(this, SoundOff)));
                                       t->Ttrans = platform::makeRef<platform::SoundTransform>(MUSIC_VOLUME);
                                       t->Stoped = true;
                                   }));
    track.MSound->load(file);
}

void Gloamreach::startTrack(Track& track) {
    track.Tchannel = track.MSound->play(0, 0, track.Ttrans.get());
    if (track.Tchannel) track.Tchannel->addEventListener(platform::SoundChannel::SOUND_COMPLETE, track.played);
}

void Gloamreach::stopTrack(Track& track) {
    if (!track.Tchannel) return;
    track.Tchannel->stop();
    track.Tchannel->removeEventListener(platform::SoundChannel::SOUND_COMPLETE, track.played);
}

void Gloamreach::SoundOff() {
    const bool bgm = flagOf(*so, settings::BGM);
    switchTrack(mMenuTrack, !flagOf(*so, settings::SOUNDOFF) && !bgm, Dstop, !bgm);
}

void Gloamreach::SoundOff2() {
    const bool bgm = flagOf(*so, settings::BGM);
    switchTrack(mLevelTrack, !flagOf(*so, settings::SOUNDOFF) && !flagOf(*so, settings::BATTLESTOP) && bgm, Dstop2, bgm);
}

// wanted: the keys let the track play; pending: the track's change of activity still to follow;
// selected: the keys choose this track rather than the other.
void Gloamreach::switchTrack(Track& t, bool wanted, bool& pending, bool selected) {
    if (!wanted) {
        stopTrack(t);
        t.Stoped = true;
    } else if (t.Stoped) {
        startTrack(t);
        t.Stoped = false;
    }
    if (Dsound && pending && selected) {
        pending = false;
        if (!t.Stoped) {
            stopTrack(t);
            startTrack(t);
        }
    }
    if (!Dsound && pending) {
        pending = false;
        stopTrack(t);
    }
}

}  // namespace game
