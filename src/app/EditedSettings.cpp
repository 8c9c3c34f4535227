#include "app/EditedSettings.h"

#include "app/CDaoViewDoc.h"

namespace quarn {

const ProgramSettings& DocumentSettings::Program() const { return doc_.Config().general; }
const ProjectSettings& DocumentSettings::Project() const { return doc_.project.general; }

bool DocumentSettings::SaveProgram(const ProgramSettings& edited) {
    ProgramSettings& s = doc_.Settings();
    bool ok = true;
    if (edited.lastLogDateFormat != s.lastLogDateFormat)
        ok = doc_.SaveLastLogDateFormat(edited.lastLogDateFormat) && ok;
    if (edited.aliasMode != s.aliasMode) ok = doc_.SaveAliasMode(edited.aliasMode) && ok;
    if (edited.timeZone != s.timeZone) ok = doc_.SaveTimeZone(edited.timeZone) && ok;
    if (edited.visitTimeOut != s.visitTimeOut || edited.nbCommonWords != s.nbCommonWords) {
        s.visitTimeOut = edited.visitTimeOut;
        s.nbCommonWords = edited.nbCommonWords;
        ok = doc_.SaveGeneralParameters() && ok;
    }
    return ok;
}

bool DocumentSettings::SaveProject(const ProjectSettings& edited) {
    ProjectSettings& g = doc_.project.general;
    if (edited.clickPath != g.clickPath) doc_.SaveClickPathMode(edited.clickPath);
    if (edited.discardQueries != g.discardQueries) doc_.SaveDiscardQueries(edited.discardQueries);
    if (edited.trackingFile != g.trackingFile) doc_.SaveTrackingFile(edited.trackingFile);
    if (edited.subDomain != g.subDomain) doc_.SaveSubDomain(edited.subDomain);
    const bool identity =
        edited.cookieName != g.cookieName || edited.alphanumCookie != g.alphanumCookie ||
        edited.sessionCookieName != g.sessionCookieName || edited.specCookMode != g.specCookMode ||
        edited.specCookField1 != g.specCookField1 || edited.specCookField2 != g.specCookField2 ||
        edited.unicode != g.unicode || edited.arabic != g.arabic;
    if (!identity) return true;
    g.cookieName = edited.cookieName;
    g.alphanumCookie = edited.alphanumCookie;
    g.sessionCookieName = edited.sessionCookieName;
    g.specCookMode = edited.specCookMode;
    g.specCookField1 = edited.specCookField1;
    g.specCookField2 = edited.specCookField2;
    g.arabic = edited.arabic;
    doc_.SetUnicodeCharset(edited.unicode ? 1 : 0);
    doc_.SetArabicCharset(edited.arabic);
    return doc_.SaveCookieSettings(true);
}

} // namespace quarn
