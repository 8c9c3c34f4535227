// Arbitrary file heads through format and date-order detection (8-bit and UTF-16 sniffing, the
// "#Fields:" header, the verifier) and, when a log is accepted, through its first records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "scan/input/DataLog.h"
#include "scan/input/LogFormatVerificator.h"

namespace {

class Silent final : public quarn::MessageSink {
  public:
    explicit Silent(quarn::MsgAnswer a) : answer_(a) {}
    quarn::MsgAnswer Show(const std::string&, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons) override {
        return answer_;
    }

  private:
    quarn::MsgAnswer answer_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    Silent silent(size % 3 == 0   ? quarn::MsgAnswer::Yes
                  : size % 3 == 1 ? quarn::MsgAnswer::No
                                  : quarn::MsgAnswer::Cancel);
    quarn::SetMessageSink(&silent);

    quarn::DataLog log(std::vector<std::string>{head}, {});
    int order = -1;
    if (log.DetectLogFormat(order, 64)) {
        bool complete = true;
        for (int i = 0; i < 16 && log.ParseNextRecord(complete) != quarn::kParseEnd; ++i) {
        }
        log.ReadFirstRecordMonth();
        log.ReadLastRecordMonth(log.FileSize());
    }
    quarn::DataLog sampled(std::vector<std::string>{}, {});
    order = -1;
    sampled.DetectLogFormat(order, -1, &head);

    quarn::CLogFormatVerificator verifier;
    quarn::CLogFormatVerificator::Flags flags;
    quarn::W3cColumnList columns;
    int code = -1;
    verifier.Verify(head, flags, code, columns);
    int slashes = 0, dashes = 0;
    bool follows = false;
    quarn::CLogFormatVerificator::DateCode(head, slashes, dashes, follows);
    quarn::SetMessageSink(nullptr);
    return 0;
}
