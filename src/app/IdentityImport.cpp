#include "app/IdentityImport.h"

#include <fstream>

#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"

namespace quarn {

bool ParseIdentityLines(std::istream& in, std::vector<std::string>& values, int& errorLine) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string text;
        text.reserve(line.size());
        for (char c : line)
            if (c != '\r' && c != '\n') text += c;
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::size_t end = text.find(' ', start);
        if (end != std::string::npos && text.find_first_not_of(' ', end) != std::string::npos) {
            errorLine = number;
            return false;
        }
        values.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return true;
}

bool ImportIdentities(const IdentityImportRequest& request, std::string& message) {
    std::error_code ec;
    std::ifstream in(request.file, std::ios::binary);
    if (!std::filesystem::is_regular_file(request.file, ec) || !in) {
        message = "Cannot read the file " + request.file.string();
        return false;
    }
    std::vector<std::string> values;
    int errorLine = 0;
    if (!ParseIdentityLines(in, values, errorLine)) {
        message = "Error on line " + std::to_string(errorLine) +
                  ", a registered user or a cookie cannot have a space inside the name";
        return false;
    }
    if (in.bad()) {
        message = "Cannot read the file " + request.file.string();
        return false;
    }
    if (request.kind == IdentityKind::AuthUsers) {
        AuthUsersManager users(request.websiteName, request.dataFolder);
        for (const std::string& v : values)
            users.AddKnownUser(v, request.time);
        if (!users.SaveUserFile(users.LastSaveTime())) {
            message = "Cannot write " + users.UserFilePath().string();
            return false;
        }
        message = "The registered users were imported succesfully";
        return true;
    }
    CookieManager cookies(request.websiteName, request.dataFolder, request.cookieName, 1, "");
    for (const std::string& v : values)
        cookies.AddKnownCookie(request.cookieName, v, request.time);
    if (!cookies.SaveCookieFile(cookies.LastSaveTime())) {
        message = "Cannot write the cookie file of " + request.websiteName;
        return false;
    }
    message = "The cookies were imported succesfully";
    return true;
}

} // namespace quarn
