/*
 * Keeps the sample texts in one static array and hands them out as a span.
 */
#include "support/sample_texts.h"

namespace varezuzad::fuzz {

const std::string_view kMixedText =
    "東京都に行った。附属の大阪府（おおさか）で二十万円のラーメンを食べた abc-1.5 ﾃﾞｰﾀ ＡＢＣ１２３ "
    "か゛ すごーーーい ファイル・ディスクリプター Ωμέγα Привет\t\u3000😀!? 1,000,000 一万二千";

namespace {

// The empty text, the single space and the two raw byte sequences cover input with no characters
// and input that is not plain UTF-8 text.
const std::string_view kTexts[] = {
    kMixedText,
    "東京都に住んでいる友達と昨日ラーメンを食べに行きました。",
    "東京タワーとスカイツリーと東京都庁",
    "附属と付属とトウキョウト",
    "二十万、一万二千、3.14、1,000,000、０１２３",
    "漢字（かんじ）と仮名(かな)",
    "GIMP で画像を編集する  ... ://example.org/a_b-c.html ()",
    "ｶﾀｶﾅとカタカナとﾊﾟﾋﾟﾌﾟ",
    "ＡＢＣ ａｂｃ ABC abc",
    "",
    " ",
    "\xE6\x9D\xB1\xFF\xFE\xE4\xBA\xAC\xC0\x80",  // invalid UTF-8 between 東 and 京
    "\xF0\x9F\x98\x80\xCC\x81\xE3\x81\x8B\xE3\x82\x99",
};

}  // namespace

// The array is static, so the span stays valid for the whole process.
std::span<const std::string_view> sample_texts() { return kTexts; }

}  // namespace varezuzad::fuzz
