#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawing {

// One picture encoder of the drawing layer, described the way picture libraries list their
// codecs. Ids are GUID texts in the registry form (38 characters: braces, upper-case hexadecimal
// groups of 8-4-4-4-12 digits). Only the first two fields decide anything in the program.
struct ImageEncoderInfo {
    // Bits of `flags`.
    static constexpr std::uint32_t kEncoder = 0x1;
    static constexpr std::uint32_t kSupportsBitmap = 0x4;
    static constexpr std::uint32_t kBuiltIn = 0x10000;

    std::string classId;
    std::string formatId;  // an ImageFormat id
    std::string codecName;
    std::string libraryName;
    std::string formatDescription;
    std::string fileExtensions;  // "*.PNG", several separated by ';'
    std::string mimeType;
    std::uint32_t flags = 0;
    std::uint32_t version = 0;
    std::uint32_t signatureCount = 0;
    std::uint32_t signatureSize = 0;  // bytes of one pattern and of one mask
    std::vector<std::uint8_t> signaturePattern;
    std::vector<std::uint8_t> signatureMask;
};

// Fills `out` (replacing what it held) with the encoders Image::encode has, one record each, and
// returns their number.
int imageEncoders(std::vector<ImageEncoderInfo>& out);

// The class id of the first encoder whose format id is exactly the given text; empty text when
// there is none.
std::string encoderForFormat(const std::string& formatId);

}  // namespace drawing
