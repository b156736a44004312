/*
 * Describes the two encoders Image::encode offers, BMP and PNG, each with its format id, a fixed
 * class id, file extensions, MIME type and the signature its files start with. encoderForFormat
 * builds that list again on each call and looks up the class id by format id.
 */
#include "drawing/ImageEncoderInfo.h"

#include "drawing/ImageFormat.h"

namespace drawing {

int imageEncoders(std::vector<ImageEncoderInfo>& out) {
    // In each record, the two numbers before the signature size are the version and the signature
    // count. Each mask is all 0xFF and as long as its pattern, so every pattern byte must match.
    constexpr std::uint32_t flags =
        ImageEncoderInfo::kEncoder | ImageEncoderInfo::kSupportsBitmap | ImageEncoderInfo::kBuiltIn;
    // The class ids are the ones picture libraries give these two encoders, so that ids written
    // down elsewhere name the same encoder here.
    out = {
        {"{557CF400-1A04-11D3-9A73-0000F81EF32E}",
         std::string(ImageFormat::Bmp),
         "BMP encoder",
         "lanqi_drawing",
         "BMP",
         "*.BMP;*.DIB;*.RLE",
         "image/bmp",
         flags,
         1,
         1,
         2,
         {0x42, 0x4D},
         {0xFF, 0xFF}},
        {"{557CF406-1A04-11D3-9A73-0000F81EF32E}",
         std::string(ImageFormat::Png),
         "PNG encoder",
         "lanqi_drawing",
         "PNG",
         "*.PNG",
         "image/png",
         flags,
         1,
         1,
         8,
         {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    return static_cast<int>(out.size());
}

std::string encoderForFormat(const std::string& formatId) {
    std::vector<ImageEncoderInfo> encoders;
    imageEncoders(encoders);
    for (const ImageEncoderInfo& encoder : encoders) {
        // This comparison is exact, so unlike sameFormat in Image, the case of the text counts
        // here.
        if (encoder.formatId == formatId) return encoder.classId;
    }
    return {};
}

}  // namespace drawing
