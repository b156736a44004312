#include "drawing/Blend.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace drawing {

namespace {

// x * y / 255 for 8-bit x and y, rounded to nearest (exact for every pair).
inline std::uint32_t mulDiv255(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t t = x * y + 0x80;
    return ((t >> 8) + t) >> 8;
}

void blendScalar(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t alpha) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t d = dst[i];
        const std::uint32_t inverse = 255 - mulDiv255(s >> 24, alpha);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t c =
                mulDiv255((s >> shift) & 0xFF, alpha) + mulDiv255((d >> shift) & 0xFF, inverse);
            out |= (c > 255 ? 255 : c) << shift;
        }
        dst[i] = out;
    }
}

// The vector kernels keep each pixel in two halves without unpacking: blue and red in the low
// bytes of its two 16-bit lanes, green and alpha (shifted down by 8) in the other register. The
// scaled alpha is spread over both lanes of its pixel by shifts, not shuffles.
#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i mulDiv255(__m256i x, __m256i y) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) inline __m256i blend8(__m256i s, __m256i d, __m256i constant) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i sBr = mulDiv255(_mm256_and_si256(s, low), constant);
    const __m256i sGa = mulDiv255(_mm256_srli_epi16(s, 8), constant);
    const __m256i a = _mm256_srli_epi32(sGa, 16);
    const __m256i inverse = _mm256_sub_epi16(low, _mm256_or_si256(a, _mm256_slli_epi32(a, 16)));
    const __m256i dBr = mulDiv255(_mm256_and_si256(d, low), inverse);
    const __m256i dGa = mulDiv255(_mm256_srli_epi16(d, 8), inverse);
    const __m256i br = _mm256_min_epu16(_mm256_add_epi16(sBr, dBr), low);
    const __m256i ga = _mm256_min_epu16(_mm256_add_epi16(sGa, dGa), low);
    return _mm256_or_si256(br, _mm256_slli_epi16(ga, 8));
}

// Transparent source pixels leave the destination exactly as it is, so runs of them (most of a
// layer of text) are skipped. The last pixels of a row go through masked loads and stores: a row
// of a control's picture is rarely a multiple of the vector width, and doing its end pixel by
// pixel cost about as much as the rest of the row.
__attribute__((target("avx2"))) void blendAvx2(std::uint32_t* dst, const std::uint32_t* src,
                                               int count, std::uint8_t alpha) {
    const __m256i constant = _mm256_set1_epi16(alpha);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, s)) continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8(s, d, constant));
    }
    if (i < count) {
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const auto* from = reinterpret_cast<const int*>(src + i);
        auto* to = reinterpret_cast<int*>(dst + i);
        const __m256i s = _mm256_maskload_epi32(from, mask);
        if (!_mm256_testz_si256(s, s)) {
            _mm256_maskstore_epi32(to, mask, blend8(s, _mm256_maskload_epi32(to, mask), constant));
        }
    }
    // GCC leaves this out of functions compiled for another target; without it the SSE code
    // that runs next (pixman's, for one) pays for the dirty upper register halves on every
    // instruction, three times slower.
    _mm256_zeroupper();
}

__attribute__((target("avx512bw"))) inline __m512i mulDiv255(__m512i x, __m512i y) {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, y), _mm512_set1_epi16(0x80));
    return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx512bw"))) inline __m512i blend16(__m512i s, __m512i d, __m512i constant) {
    const __m512i low = _mm512_set1_epi16(0x00FF);
    const __m512i sBr = mulDiv255(_mm512_and_si512(s, low), constant);
    const __m512i sGa = mulDiv255(_mm512_srli_epi16(s, 8), constant);
    // The zero-masking forms: GCC 12 warns about the "undefined" operand of the plain ones.
    const __m512i a = _mm512_maskz_srli_epi32(__mmask16(-1), sGa, 16);
    const __m512i inverse =
        _mm512_sub_epi16(low, _mm512_or_si512(a, _mm512_maskz_slli_epi32(__mmask16(-1), a, 16)));
    const __m512i dBr = mulDiv255(_mm512_and_si512(d, low), inverse);
    const __m512i dGa = mulDiv255(_mm512_srli_epi16(d, 8), inverse);
    const __m512i br = _mm512_min_epu16(_mm512_add_epi16(sBr, dBr), low);
    const __m512i ga = _mm512_min_epu16(_mm512_add_epi16(sGa, dGa), low);
    return _mm512_or_si512(br, _mm512_slli_epi16(ga, 8));
}

// As blendAvx2: transparent runs skipped, the end of the row masked.
__attribute__((target("avx512bw"))) void blendAvx512(std::uint32_t* dst, const std::uint32_t* src,
                                                     int count, std::uint8_t alpha) {
    const __m512i constant = _mm512_set1_epi16(alpha);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i s = _mm512_loadu_si512(src + i);
        if (!_mm512_test_epi32_mask(s, s)) continue;
        const __m512i d = _mm512_loadu_si512(dst + i);
        _mm512_storeu_si512(dst + i, blend16(s, d, constant));
    }
    if (i < count) {
        const auto mask = static_cast<__mmask16>((1u << (count - i)) - 1);
        const __m512i s = _mm512_maskz_loadu_epi32(mask, src + i);
        if (_mm512_test_epi32_mask(s, s)) {
            const __m512i d = _mm512_maskz_loadu_epi32(mask, dst + i);
            _mm512_mask_storeu_epi32(dst + i, mask, blend16(s, d, constant));
        }
    }
    _mm256_zeroupper();  // as in blendAvx2
}
#endif

BlendKernel bestKernel() {
    static const BlendKernel best = blendKernelAvailable(BlendKernel::Avx512) ? BlendKernel::Avx512
                                    : blendKernelAvailable(BlendKernel::Avx2) ? BlendKernel::Avx2
                                                                              : BlendKernel::Scalar;
    return best;
}

}  // namespace

bool blendKernelAvailable(BlendKernel kernel) {
    switch (kernel) {
        case BlendKernel::Scalar:
            return true;
#if defined(__x86_64__)
        case BlendKernel::Avx2:
            return __builtin_cpu_supports("avx2");
        case BlendKernel::Avx512:
            return __builtin_cpu_supports("avx512bw");
#else
        default:
            return false;
#endif
    }
    return false;
}

void blendOver(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t alpha) {
    blendOver(dst, src, count, alpha, bestKernel());
}

void blendOver(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint8_t alpha,
               BlendKernel kernel) {
    switch (kernel) {
#if defined(__x86_64__)
        case BlendKernel::Avx512:
            blendAvx512(dst, src, count, alpha);
            return;
        case BlendKernel::Avx2:
            blendAvx2(dst, src, count, alpha);
            return;
#endif
        default:
            blendScalar(dst, src, count, alpha);
            return;
    }
}

}  // namespace drawing
