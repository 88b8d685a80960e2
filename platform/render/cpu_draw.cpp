/*
 * Draws images into a 32-bit pixel target row by row: texels become premultiplied 16-bit lanes,
 * are tinted if asked, and are then blended over the target or stored in its place. The stretched
 * path works out its column taps once, then mixes two stretched source rows for each target row,
 * reusing rows it already holds. The unscaled path needs neither taps nor held rows. The SIMD
 * loops take pixels in groups and the scalar loops finish the remainder with the same arithmetic,
 * so a change to one must be made to the other. Both paths overwrite the scratch buffers, so draws
 * running at once need separate ones.
 */
#include "platform/render/cpu_draw.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#define PR_CPU_DRAW_SSE2 1
#endif

namespace pr::raster {
namespace {

// Channels travel as 16-bit lanes in memory order (blue, green, red, alpha), premultiplied.
// x / 255 rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
  // For 255 * 255 = 65025 this gives 65153, then (65153 + 254) >> 8 = 255. The largest sum, 65407,
  // still fits 16 bits, which lets the SIMD code do the same steps in 16-bit lanes.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Writes four lanes per texel, so `out` needs room for 4 * count values. A texel 0x80ff0000 (alpha
// 128, red 255) becomes blue 0, green 0, red 128, alpha 128.
void PremultiplyRow(const uint32_t* src, int count, uint16_t* out) {
  int i = 0;
#ifdef PR_CPU_DRAW_SSE2
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  // Selects lanes 3 and 7, the alphas of two texels, which must pass through unchanged while the
  // colours are multiplied.
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  auto premultiply = [&](__m128i x) {
    // Copies each texel's alpha over all four of its lanes.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xff), 0xff);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), half);
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, t), _mm_and_si128(alphaLanes, x));
  };
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Comparing these bytes gives one mask bit per byte; 0x8888 picks bits 3, 7, 11 and 15, the
    // alpha bytes of the four texels.
    const __m128i alpha = _mm_and_si128(p, alphaBytes);
    // Four solid or four empty texels (most of a picture) need no multiplying.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(alpha, alphaBytes)) & 0x8888) == 0x8888) {
      // With alpha 255 the product divided by 255 is the colour itself, so widening to 16 bits is
      // enough.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi8(p, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8), _mm_unpackhi_epi8(p, zero));
    } else if ((_mm_movemask_epi8(_mm_cmpeq_epi8(alpha, zero)) & 0x8888) == 0x8888) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8), zero);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                       premultiply(_mm_unpacklo_epi8(p, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8),
                       premultiply(_mm_unpackhi_epi8(p, zero)));
    }
  }
#endif
  for (; i < count; ++i) {
    const uint32_t p = src[i], a = p >> 24;
    uint16_t* o = out + 4 * i;
    o[0] = static_cast<uint16_t>(Div255((p & 0xffu) * a));
    o[1] = static_cast<uint16_t>(Div255(((p >> 8) & 0xffu) * a));
    o[2] = static_cast<uint16_t>(Div255(((p >> 16) & 0xffu) * a));
    o[3] = static_cast<uint16_t>(a);
  }
}

// `tint` (ARGB) multiplied into premultiplied samples: each colour by its factor and the
// alpha factor, alpha by the alpha factor.
void TintRow(uint16_t* v, int count, uint32_t tint) {
  const uint32_t ta = tint >> 24;
  // The samples are premultiplied, so fading must scale their colours too: a tint of 0x80ffffff
  // gives 128 for all four factors, and a lane of 200 becomes 100.
  const uint32_t f[4] = {Div255((tint & 0xffu) * ta), Div255(((tint >> 8) & 0xffu) * ta),
                         Div255(((tint >> 16) & 0xffu) * ta), ta};
  for (int i = 0; i < 4 * count; ++i)
    v[i] = static_cast<uint16_t>(Div255(v[i] * f[i & 3]));
}

// Premultiplied samples, (a * (256 - w) + b * w) / 256 of two rows (w in 0..255; with w = 0,
// `b` is not read), over the target's pixels or replacing them. An empty sample leaves its
// pixel and a solid one replaces it, which is what the blend comes to for them.
void PutRow(const uint16_t* a, const uint16_t* b, uint32_t w, int count, uint32_t* out,
            bool blend) {
  int i = 0;
#ifdef PR_CPU_DRAW_SSE2
  // The two weights add up to 256, so a mixed lane reaches at most 255 * 256 = 65280 before the
  // shift and fits an unsigned 16-bit lane.
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128),
                full = _mm_set1_epi16(255), wb = _mm_set1_epi16(static_cast<short>(w)),
                wa = _mm_set1_epi16(static_cast<short>(256 - w));
  for (; i + 2 <= count; i += 2) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * i));
    if (w) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * i));
      s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, wa), _mm_mullo_epi16(y, wb)), 8);
    }
    // The alphas of the two pixels handled together; the shortcuts below apply only when both are
    // empty or both are solid. In a mixed pair the full blend gives the same result, since an
    // empty sample keeps 255/255 of its pixel.
    const int a0 = _mm_extract_epi16(s, 3), a1 = _mm_extract_epi16(s, 7);
    __m128i o = s;
    if (blend) {
      if ((a0 | a1) == 0) continue;
      if ((a0 & a1) != 255) {
        const __m128i d =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + i)), zero);
        // What the sample leaves of the target: 255 minus its alpha. A red lane of 128 at alpha
        // 128 over a target red of 100 gives 128 + 100 * 127 / 255 = 178.
        const __m128i keep =
            _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff));
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, keep), half);
        t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        o = _mm_add_epi16(s, t);
      }
    }
    // Packing saturates at 255, as the scalar loop does with std::min; the low eight bytes are the
    // two finished pixels.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(o, o));
  }
#endif
  for (; i < count; ++i) {
    uint32_t o[4];
    for (int c = 0; c < 4; ++c)
      o[c] = w ? (a[4 * i + c] * (256 - w) + b[4 * i + c] * w) >> 8 : a[4 * i + c];
    if (blend) {
      if (o[3] == 0) continue;
      const uint32_t p = out[i], keep = 255 - o[3];
      for (int c = 0; c < 4; ++c) o[c] += Div255(((p >> (8 * c)) & 0xffu) * keep);
    }
    out[i] = (std::min(o[3], 255u) << 24) | (std::min(o[2], 255u) << 16) |
             (std::min(o[1], 255u) << 8) | std::min(o[0], 255u);
  }
}

// (a * (256 - w) + b * w) / 256 per lane over `lanes` lanes; w in 0..256.
void LerpRows(const uint16_t* a, const uint16_t* b, uint32_t w, int lanes, uint16_t* out) {
  int i = 0;
#ifdef PR_CPU_DRAW_SSE2
  const __m128i wb = _mm_set1_epi16(static_cast<short>(w)),
                wa = _mm_set1_epi16(static_cast<short>(256 - w));
  for (; i + 8 <= lanes; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
#endif
  for (; i < lanes; ++i) out[i] = static_cast<uint16_t>((a[i] * (256 - w) + b[i] * w) >> 8);
}

// Texels and weight of each destination pixel along one axis: the pixel's centre maps to
// source point u (texel centres at whole numbers + 0.5), held within the source's span.
struct Tap {
  // Both are columns or rows of the whole image, not offsets within the source rectangle.
  int first, second, weight;  // weight of `second`, 0..255
};
// Stretching 2 texels over 4 pixels, pixel 1 maps to u = 0.25: texel 0 with a weight of 64 for
// texel 1. Pixel 0 maps to u = -0.25, where both indices are clamped to texel 0 and the weight no
// longer matters.
inline Tap TapAt(int local, int destLength, int sourceStart, int sourceLength, bool flip) {
  if (flip) local = destLength - 1 - local;
  const double u = (local + 0.5) * static_cast<double>(sourceLength) / destLength - 0.5;
  const double fl = std::floor(u);
  int i = static_cast<int>(fl);
  int w = static_cast<int>(std::lround((u - fl) * 256.0));
  // A fraction just below 1 can round to 256; stepping to the next texel with weight 0 keeps
  // weights within 0..255.
  if (w >= 256) {
    ++i;
    w = 0;
  }
  const int last = sourceLength - 1;
  return {sourceStart + std::clamp(i, 0, last), sourceStart + std::clamp(i + 1, 0, last), w};
}

}  // namespace

void DrawStretched(const ImageView& image, const StretchBlit& b, const PixelTarget& target,
                   CpuScratch& scratch) {
  const IntRect& s = b.source;
  const IntRect& d = b.dest;
  if (!image.pixels || !target.pixels || s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) return;
  // A source rectangle reaching outside the image draws nothing at all; it is not trimmed to fit.
  if (s.x < 0 || s.y < 0 || s.x + s.w > image.width || s.y + s.h > image.height) return;
  const IntRect& v = b.visible;
  if (v.w <= 0 || v.h <= 0) return;
  int x0 = std::max({d.x, b.clip.x, 0});
  int x1 = std::min({d.x + d.w, b.clip.x + b.clip.w, target.width});
  int y0 = std::max({d.y, b.clip.y, 0});
  int y1 = std::min({d.y + d.h, b.clip.y + b.clip.h, target.height});
  if (x1 <= x0 || y1 <= y0) return;

  // A pixel whose texels all lie outside the visible part samples nothing.
  auto seesX = [&](const Tap& t) {
    return std::max(t.first, t.second) >= v.x && std::min(t.first, t.second) < v.x + v.w;
  };
  auto seesY = [&](const Tap& t) {
    return std::max(t.first, t.second) >= v.y && std::min(t.first, t.second) < v.y + v.h;
  };
  // Positions count from the destination's own corner, not the clipped one, so clipping does not
  // shift which texels a pixel samples.
  auto tapX = [&](int x) { return TapAt(x - d.x, d.w, s.x, s.w, b.flipX); };
  auto tapY = [&](int y) { return TapAt(y - d.y, d.h, s.y, s.h, b.flipY); };
  while (x0 < x1 && !seesX(tapX(x0))) ++x0;
  while (x1 > x0 && !seesX(tapX(x1 - 1))) --x1;
  while (y0 < y1 && !seesY(tapY(y0))) ++y0;
  while (y1 > y0 && !seesY(tapY(y1 - 1))) --y1;
  // Pixels trimmed away above keep their old content even when `blend` is false.
  if (x1 <= x0 || y1 <= y0) return;

  const int n = x1 - x0;
  // Per column: the offsets of its two texels in the premultiplied row, and the second's
  // weight four times over (one per channel).
  scratch.columns.resize(static_cast<size_t>(n) * 4);
  // Of the 4n 32-bit entries, n go to each list of offsets and the remaining 2n hold the 4n 16-bit
  // weights.
  int32_t* first = scratch.columns.data();
  int32_t* second = first + n;
  uint16_t* weights = reinterpret_cast<uint16_t*>(second + n);
  int lo = image.width, hi = -1;  // the texel columns sampled
  for (int x = x0; x < x1; ++x) {
    const Tap t = tapX(x);
    lo = std::min({lo, t.first, t.second});
    hi = std::max({hi, t.first, t.second});
  }
  // A second pass, because the offsets count from `lo`, which is final only once every column has
  // been seen.
  for (int x = x0; x < x1; ++x) {
    const Tap t = tapX(x);
    const int i = x - x0;
    first[i] = 4 * (t.first - lo);
    second[i] = 4 * (t.second - lo);
    // With four copies per pixel, one load of eight lanes weights two whole pixels.
    for (int k = 0; k < 4; ++k) weights[4 * i + k] = static_cast<uint16_t>(t.weight);
  }
  const int span = hi - lo + 1;
  // The texel row doubles as the row of tinted samples once the stretched rows are made.
  scratch.texels.resize(static_cast<size_t>(std::max(span, n)) * 4);
  scratch.rows.resize(static_cast<size_t>(n) * 8);
  // Taken after the resizes, which may move the buffers.
  uint16_t* texels = scratch.texels.data();
  uint16_t* slots[2] = {scratch.rows.data(), scratch.rows.data() + static_cast<size_t>(n) * 4};
  // The source row in each slot, or -1 for none. It starts afresh in each call, since the rows
  // left in the scratch may belong to another image.
  int held[2] = {-1, -1};
  // Source row `row`, premultiplied and stretched to the destination's columns.
  auto stretchRow = [&](int row, uint16_t* out) {
    // Only the texel columns from `lo` to `hi` are converted, which is why the column offsets
    // start at `lo`.
    PremultiplyRow(image.pixels + static_cast<size_t>(row) * image.pitch + lo, span, texels);
    int i = 0;
#ifdef PR_CPU_DRAW_SSE2
    const __m128i k256 = _mm_set1_epi16(256);
    for (; i + 2 <= n; i += 2) {
      const __m128i a = _mm_unpacklo_epi64(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + first[i])),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + first[i + 1])));
      const __m128i c = _mm_unpacklo_epi64(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + second[i])),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + second[i + 1])));
      const __m128i wc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i));
      const __m128i wa = _mm_sub_epi16(k256, wc);
      const __m128i r =
          _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(c, wc)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), r);
    }
#endif
    for (; i < n; ++i) {
      const uint16_t* p = texels + first[i];
      const uint16_t* q = texels + second[i];
      const uint32_t w = weights[4 * i];
      for (int k = 0; k < 4; ++k)
        out[4 * i + k] = static_cast<uint16_t>((p[k] * (256 - w) + q[k] * w) >> 8);
    }
  };
  // Returns the stretched `row`, making it only if neither slot holds it. Enlarging uses the same
  // two source rows for several target rows, and moving from rows 0 and 1 to rows 1 and 2
  // stretches only row 2.
  auto rowOf = [&](int row, int keep) {
    for (int k = 0; k < 2; ++k)
      if (held[k] == row) return slots[k];
    // The slot holding `keep` is spared, because the caller needs that row for the same target
    // row.
    const int k = held[0] == keep ? 1 : 0;
    stretchRow(row, slots[k]);
    held[k] = row;
    return slots[k];
  };

  const bool tinted = b.tint != 0xffffffffu;
  for (int y = y0; y < y1; ++y) {
    const Tap ty = tapY(y);
    const uint32_t wy = static_cast<uint32_t>(ty.weight);
    // Each request protects the other row: the first must not evict a second row already held, and
    // the second must not overwrite what `ra` points to.
    const uint16_t* ra = rowOf(ty.first, wy ? ty.second : ty.first);
    const uint16_t* rb = wy ? rowOf(ty.second, ty.first) : ra;
    uint32_t* out = target.pixels + static_cast<size_t>(y) * target.pitch + x0;
    if (tinted) {
      // The mix may overwrite `texels` here because both source rows are already stretched.
      LerpRows(ra, rb, wy, 4 * n, texels);
      TintRow(texels, n, b.tint);
      // The rows are mixed already, so the weight is 0 and the second row is not read.
      PutRow(texels, texels, 0, n, out, b.blend);
    } else {
      PutRow(ra, rb, wy, n, out, b.blend);
    }
  }
}

void DrawImage(const ImageView& image, int x, int y, const IntRect& clip, uint32_t tint,
               const PixelTarget& target, CpuScratch& scratch) {
  if (!image.pixels || !target.pixels) return;
  const int x0 = std::max({x, clip.x, 0}), x1 = std::min({x + image.width, clip.x + clip.w, target.width});
  const int y0 = std::max({y, clip.y, 0}), y1 = std::min({y + image.height, clip.y + clip.h, target.height});
  if (x1 <= x0 || y1 <= y0) return;
  const int n = x1 - x0;
  // Only grows the buffer, so small draws after a large one leave its size alone.
  scratch.texels.resize(std::max(scratch.texels.size(), static_cast<size_t>(n) * 4));
  uint16_t* v = scratch.texels.data();
  const bool tinted = tint != 0xffffffffu;
  for (int row = y0; row < y1; ++row) {
    // Skips the texels clipped off at the top and left: an image placed at x = -3 starts from its
    // texel 3.
    PremultiplyRow(image.pixels + static_cast<size_t>(row - y) * image.pitch + (x0 - x), n, v);
    if (tinted) TintRow(v, n, tint);
    PutRow(v, v, 0, n, target.pixels + static_cast<size_t>(row) * target.pitch + x0, true);
  }
}

}  // namespace pr::raster
