#include "drawing/FontSystem.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "drawing/Initialise.h"

namespace drawing {

extern const char kFontAliasesXml[];

namespace {

constexpr std::size_t kRememberedFamilies = 64;
// How many scaled fonts that nobody holds cairo keeps for a possible reuse.
constexpr int kCairoHeldOverFonts = 256;

const FcChar8* fc(std::string_view s, std::string& storage) {
    storage.assign(s);
    return reinterpret_cast<const FcChar8*>(storage.c_str());
}

// Anti-aliased glyphs with hinted (whole-pixel) metrics: the look of grid-fitted anti-aliased
// text. Grey anti-aliasing, because the pixels end up in windows with per-pixel alpha where
// sub-pixel colour fringes would show.
CairoFontOptions textFontOptions() {
    CairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
    return options;
}

bool isFontFile(std::string_view path) {
    // Fonts added from memory are read through their in-memory file.
    if (path.find("/memfd:lanqi-font") == 0) return true;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "otc";
}

std::string readProcSelfMaps() {
    std::string text;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[16384];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fd);
    return text;
}

}  // namespace

void initialise() {
    FontSystem::instance();
}

FontSystem& FontSystem::instance() {
    // Never destroyed: fontconfig and Pango keep their caches until the process ends, and objects
    // destroyed at exit must not find the font system gone.
    static FontSystem* const system = new FontSystem();
    return *system;
}

FontSystem::FontSystem() {
    FcInit();
    FcConfig* config = FcConfigGetCurrent();
    // The aliases must be in the configuration before Pango makes its first font pattern.
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontAliasesXml),
                                        FcTrue)) {
        std::fprintf(stderr, "drawing: the font aliases could not be loaded\n");
    }
    fontMap_.reset(pango_cairo_font_map_new());
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), config);
    for (GObjectHandle<PangoContext>* context : {&context_, &fixedContext_}) {
        context->reset(pango_font_map_create_context(fontMap_.get()));
        // Chinese glyph forms also where the machine runs with the C locale.
        pango_context_set_language(context->get(), pango_language_from_string("zh-cn"));
        pango_cairo_context_set_font_options(context->get(), textFontOptions().get());
    }
}

bool FontSystem::isInstalled(std::string_view family) const {
    if (family.empty()) return false;
    std::string storage;
    FcPatternHandle pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, fc(family, storage));
    FcObjectSetHandle objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FcFontSetHandle fonts(FcFontList(FcConfigGetCurrent(), pattern.get(), objects.get()));
    return fonts && fonts->nfont > 0;
}

std::optional<std::string> FontSystem::resolveFamily(std::string_view family) const {
    if (auto it = resolved_.find(family); it != resolved_.end()) return it->second;
    std::optional<std::string> resolved = lookUpFamily(family);
    // A handful of families are ever asked for; a caller inventing names must not grow this.
    if (resolved_.size() >= kRememberedFamilies) resolved_.clear();
    resolved_.emplace(std::string(family), resolved);
    return resolved;
}

std::optional<std::string> FontSystem::lookUpFamily(std::string_view family) const {
    if (family.empty()) return std::nullopt;
    if (isInstalled(family)) return std::string(family);
    std::string storage;
    FcPatternHandle pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, fc(family, storage));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(FcConfigGetCurrent(), pattern.get(), FcMatchPattern);
    // Only families put in front of the requested one count; those behind it are the generic
    // fall-backs that fontconfig appends to every request.
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string candidate(reinterpret_cast<const char*>(value));
        if (FcStrCmpIgnoreCase(value, fc(family, storage)) == 0) break;
        if (isInstalled(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> FontSystem::addFontFile(const std::string& path) {
    static std::map<std::string, std::string> added;  // path -> family
    if (auto it = added.find(path); it != added.end()) return it->second;

    int count = 0;
    FcPatternHandle face(
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count));
    FcChar8* family = nullptr;
    if (!face || FcPatternGetString(face.get(), FC_FAMILY, 0, &family) != FcResultMatch) {
        return std::nullopt;
    }
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(),
                                reinterpret_cast<const FcChar8*>(path.c_str()))) {
        return std::nullopt;
    }
    fontsChanged();
    std::string name(reinterpret_cast<const char*>(family));
    added.emplace(path, name);
    return name;
}

std::optional<std::string> FontSystem::addFontBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    // Keyed by size and hash: identical bytes share one in-memory file.
    static std::map<std::pair<size_t, size_t>, std::string> added;  // -> path
    const std::pair key{bytes.size(),
                        std::hash<std::string_view>()(std::string_view(
                            reinterpret_cast<const char*>(bytes.data()), bytes.size()))};
    if (auto it = added.find(key); it != added.end()) return addFontFile(it->second);

    const int fd = memfd_create("lanqi-font", MFD_CLOEXEC);
    if (fd < 0) return std::nullopt;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            return std::nullopt;
        }
        written += static_cast<size_t>(n);
    }
    // The descriptor stays open for the rest of the process: the font is read through this path
    // whenever a glyph is needed.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto family = addFontFile(path);
    if (!family) {
        close(fd);
        return std::nullopt;
    }
    added.emplace(key, path);
    return family;
}

void FontSystem::releaseGlyphs() {
    // Each of Pango's fonts holds cairo's scaled font, which holds the glyphs it has drawn; the
    // font map's caches hold the fonts.
    pango_fc_font_map_cache_clear(PANGO_FC_FONT_MAP(fontMap_.get()));
    // A scaled font let go of is not finished but kept among the last ones let go of, glyphs and
    // all, until as many others have been let go of after it; the font made last is also kept
    // until another is made. Empty fonts of one size more than that, made and let go of, push
    // them all out and cost nothing to keep.
    static cairo_font_face_t* const empty = cairo_user_font_face_create();
    const CairoFontOptions options(cairo_font_options_create());
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    for (int size = 1; size <= kCairoHeldOverFonts + 1; ++size) {
        cairo_matrix_t scale;
        cairo_matrix_init_scale(&scale, size, size);
        cairo_scaled_font_destroy(
            cairo_scaled_font_create(empty, &scale, &identity, options.get()));
    }
}

void FontSystem::releaseFontPages() {
    const std::string maps = readProcSelfMaps();
    std::size_t start = 0;
    while (start < maps.size()) {
        std::size_t end = maps.find('\n', start);
        if (end == std::string::npos) end = maps.size();
        const std::string line = maps.substr(start, end - start);
        start = end + 1;
        std::uintptr_t from = 0, to = 0;
        char permissions[5] = {};
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &from, &to,
                        permissions, &pathAt) < 3 ||
            pathAt <= 0) {
            continue;
        }
        // Only mappings never written to: their pages hold nothing but the file's bytes.
        if (std::string_view(permissions) != "r--p" || !isFontFile(line.c_str() + pathAt)) continue;
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
}

void FontSystem::fontsChanged() {
    resolved_.clear();
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_.get()));
    pango_context_changed(context_.get());
    pango_context_changed(fixedContext_.get());
}

}  // namespace drawing
