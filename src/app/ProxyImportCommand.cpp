#include "app/ProxyImportCommand.h"

#include <fstream>
#include <iterator>

#include "app/CDaoViewDoc.h"
#include "platform/Messages.h"
#include "scan/ScanProgress.h"

namespace quarn {

ProxyImportResult RunProxyImport(CDaoViewDoc& doc, const std::filesystem::path& file) {
    ProxyImportResult result;
    JobRequest request;
    request.jobText = "Importing anonymous proxies, please wait";
    const std::filesystem::path list = doc.GetDataFolder() / "default" / "proxies.lst";
    doc.Ui().RunJob(request, [&](JobHost& host) {
        FinishedGuard finished(host);
        std::ifstream in(file, std::ios::binary);
        if (!in) return; // an unreadable file writes nothing and says nothing
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        result = ImportProxyAddresses(list, bytes);
    });
    if (!result.message.empty()) ShowMessage(result.message, MsgIcon::Information);
    return result;
}

} // namespace quarn
