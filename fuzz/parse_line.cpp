// Arbitrary lines through the NCSA parser and its fallback (with and without a leading
// virtual host) and through the W3C parser (space, comma and semicolon records), under the
// cookie modes, the hour offset and the sub-domain switch chosen by the first byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "scan/input/DataLog.h"
#include "scan/input/ReaderCookieNames.h"

namespace {

class Silent final : public quarn::MessageSink {
  public:
    quarn::MsgAnswer Show(const std::string&, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons) override {
        return quarn::MsgAnswer::Yes;
    }
};

void Drain(quarn::DataLog& log) {
    bool complete = true;
    for (int i = 0; i < 8 && log.ParseNextRecord(complete) != quarn::kParseEnd; ++i) {
        std::string text;
        for (int id = 0; id <= 17; ++id)
            log.GetFieldValue(id, text);
        log.GetVisitNumber();
    }
    log.PushBackRecord();
    log.ParseNextRecord(complete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    quarn::SetMessageSink(&silent);
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    quarn::LogReaderSettings settings;
    settings.hourOffset = (mode & 7) - 3;
    settings.analyseSubDomains = mode & 8;
    settings.siteDomain = "example.com";
    settings.specCookMode = (mode >> 4) & 3;
    settings.specCookField1 = settings.specCookMode == 2 ? "3" : ".";
    settings.specCookField2 = 2;
    settings.aolRanges = {"152.163.0 152.163.255", "64.12.96 64.12.111"};
    quarn::ReaderCookieNames cookies{(mode & 64) ? "__utma" : "id", "sess", (mode & 128) != 0};

    const std::string ncsa[] = {
        "10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\" \"id=1\"",
        "www.example.com 10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET / HTTP/1.1\" 200 5 \"-\" \"a\" "
        "\"id=1\""};
    for (const std::string& sample : ncsa) {
        quarn::DataLog log(std::vector<std::string>{line, line}, settings);
        log.SetScanLinks(&cookies, nullptr);
        int order = -1;
        if (log.DetectLogFormat(order, -1, &sample)) Drain(log);
        quarn::DataLog fallback(quarn::DataLog::OneLine{}, line, settings);
        fallback.SetScanLinks(&cookies, nullptr);
        fallback.ParseFallbackLine();
    }
    for (char sep : {' ', ',', ';'}) {
        std::string header =
            "#Fields: date time s-ip c-ip cs-username cs-method cs-uri-stem cs-uri-query sc-status "
            "sc-bytes cs-bytes cs(User-Agent) cs(Cookie) cs(Referer) cs-host";
        std::string good =
            "2011-11-19 10:00:00 10.0.0.2 ... - GET /a.html x=1 200 5 6 agent id=7 - www.example.com";
        for (char& c : good)
            if (c == ' ') c = sep;
        quarn::DataLog log(std::vector<std::string>{header, good, line}, settings);
        log.SetScanLinks(&cookies, nullptr);
        int order = (mode & 32) ? 8 : -1;
        if (log.DetectLogFormat(order, -1)) Drain(log);
    }
    quarn::SetMessageSink(nullptr);
    return 0;
}
