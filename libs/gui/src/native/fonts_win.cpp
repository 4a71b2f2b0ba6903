// The form's font: the system's message font, or a Korean font of the same size where
// that one has no Hangul.
#include "win32_backend.h"  // <windows.h> before every other Windows header

namespace gui::win32 {

bool has_hangul(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    WORD index = 0xFFFF;
    DWORD result = GetGlyphIndicesW(dc, L"\uAC00", 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return result != GDI_ERROR && index != 0xFFFF;
}

// The system's message font at the given DPI; where the DPI-aware call is missing, the
// 96-DPI font scaled by hand.
LOGFONTW message_font_at(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), 96);
    }
    return metrics.lfMessageFont;
}

// The system's message font (Malgun Gothic on Korean Windows). Where that font has no
// Hangul, a Korean font of the same size takes its place, so the form is never boxes.
HFONT make_form_font(UINT dpi) {
    LOGFONTW face = message_font_at(dpi);
    HFONT font = CreateFontIndirectW(&face);
    if (has_hangul(font)) return font;
    for (const wchar_t* korean : {L"Malgun Gothic", L"NanumGothic", L"Gulim", L"Dotum"}) {
        lstrcpynW(face.lfFaceName, korean, LF_FACESIZE);
        HFONT candidate = CreateFontIndirectW(&face);
        if (candidate && has_hangul(candidate)) {
            DeleteObject(font);
            return candidate;
        }
        if (candidate) DeleteObject(candidate);
    }
    return font;
}

}  // namespace gui::win32
