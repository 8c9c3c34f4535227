#include "scan/input/ErrMsgs.h"

namespace quarn {

ErrMsgs::ErrMsgs() {
    texts_[0] = "Can't open input file:";
    texts_[1] = "uknown extension type %s in line number:%lld";
}

ErrMsgs& ErrMsgs::Instance() {
    static ErrMsgs instance;
    return instance;
}

std::string ErrMsgs::GetMessage(int number) {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_[number];
}

} // namespace quarn
