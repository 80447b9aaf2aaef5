/*
 * Asks fontconfig for the closest match to a family name and returns that match's file path.
 */
#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>

std::string fontFile(const char* family) {
    std::string file;
    if (!FcInit())
        return file;
    FcPattern* const pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern)
        return file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* const match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        // path points into storage that match owns, so the text is copied out before match is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}
