/*
 * Binds the start menu to three objects it does not own and that must outlive it.
 */
#include "game/SM.h"

namespace game {

SM::SM(Img& img, Sysinfo& sysinfo, SpArr& spArr) : mImg(img), mSysinfo(sysinfo), mSpArr(spArr) {}

}  // namespace game
