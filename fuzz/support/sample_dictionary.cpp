/*
 * Builds the sample system and user dictionaries in memory from the text constants here, each at
 * most once per process. Both builds end in read_and_compile, which sets the fixed compile time
 * and description, reads each lexicon, resolves, and gathers the compiled pieces into one string.
 * The user build needs the system sample first: sample_user_dictionary loads its bytes, and
 * build_user_dictionary fills a build::SystemDictionary view for the user builder. A sample that
 * fails to build or load aborts through broken().
 */
#include "support/sample_dictionary.h"

#include <span>

#include "dic/build/data_source.h"
#include "dic/build/dictionary_builder.h"
#include "support/fuzz_check.h"

namespace varezuzad::fuzz {

// Costs between the id groups: 0 sentence ends, 1 nouns, 2 verbs, 3 auxiliaries, 4 particles,
// 5 numerals, 6 symbols.
const std::string_view kSampleMatrix =
    "8 8\n"
    "0 1 -100\n0 2 50\n1 1 100\n1 4 -50\n4 1 -20\n4 2 -50\n2 3 -100\n3 6 -50\n5 5 -200\n6 0 -100\n1 6 30\n";

// Row numbers are entry indices, which the dictionary-form and split columns refer to.
const std::string_view kSampleLexicon =
    "東京,1,1,100,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,*,*,C,*,*,*,*\n"                    // 0
    "都,1,1,100,都,名詞,普通名詞,一般,*,*,*,ト,*,*,A,*,*,*,*\n"                                   // 1
    "東京都,1,1,50,東京都,名詞,固有名詞,地名,一般,*,*,トウキョウト,*,*,B,0/1,0/1,0/1,*\n"          // 2
    "行く,2,2,100,行く,動詞,一般,*,*,五段-カ行,終止形-一般,イク,*,*,A,*,*,*,*\n"                   // 3
    "行っ,2,2,100,行っ,動詞,一般,*,*,五段-カ行,連用形-促音便,イッ,*,3,A,*,*,*,*\n"                 // 4
    "附属,1,1,100,附属,名詞,普通名詞,サ変可能,*,*,*,フゾク,付属,*,A,*,*,*,1/2,*,メモ\n"            // 5
    "付属,1,1,100,付属,名詞,普通名詞,サ変可能,*,*,*,フゾク,*,*,A,*,*,*,1/2\n"                      // 6
    "た,3,3,100,た,助動詞,*,*,*,助動詞-タ,終止形-一般,タ,*,*,A,*,*,*,*\n"                          // 7
    "abc,1,1,100,abc,名詞,普通名詞,一般,*,*,*,エービーシー,*,*,A,*,*,*,*\n"                        // 8
    "トウキョウト,1,1,100,トウキョウト,名詞,固有名詞,地名,一般,*,*,トウキョウト,東京都,*,A,*,*,*,*\n"  // 9
    "に,4,4,50,に,助詞,格助詞,*,*,*,*,ニ,*,*,A,*,*,*,*\n"                                         // 10
    "を,4,4,50,を,助詞,格助詞,*,*,*,*,ヲ,*,*,A,*,*,*,*\n"                                         // 11
    "一,5,5,200,一,名詞,数詞,*,*,*,*,イチ,*,*,A,*,*,*,*\n"                                        // 12
    "二,5,5,200,二,名詞,数詞,*,*,*,*,ニ,*,*,A,*,*,*,*\n"                                          // 13
    "十,5,5,200,十,名詞,数詞,*,*,*,*,ジュウ,*,*,A,*,*,*,*\n"                                      // 14
    "万,5,5,200,万,名詞,数詞,*,*,*,*,マン,*,*,A,*,*,*,*\n"                                        // 15
    "ラーメン,1,1,300,ラーメン,名詞,普通名詞,一般,*,*,*,ラーメン,*,*,A,*,*,*,*\n"                  // 16
    "。,6,6,0,。,補助記号,句点,*,*,*,*,。,*,*,A,*,*,*,*\n"                                        // 17
    "（,6,6,0,（,補助記号,括弧開,*,*,*,*,（,*,*,A,*,*,*,*\n"                                      // 18
    "）,6,6,0,）,補助記号,括弧閉,*,*,*,*,）,*,*,A,*,*,*,*\n"                                      // 19
    "食べ,2,2,100,食べ,動詞,一般,*,*,下一段-バ行,連用形-一般,タベ,*,21,A,*,*,*,*\n"                // 20
    "食べる,2,2,100,食べる,動詞,一般,*,*,下一段-バ行,終止形-一般,タベル,*,*,A,*,*,*,*\n";          // 21

// Words named by headword, POS and reading (POS ids 0 and 1 are the first two POS above).
const std::string_view kSampleHeaderedLexicon =
    "INDEX_FORM,LEFT_ID,RIGHT_ID,COST,HEADWORD,POS1,POS2,POS3,POS4,POS5,POS6,READING_FORM,NORMALIZED_FORM,"
    "DICTIONARY_FORM,MODE,SPLIT_A,SPLIT_B,WORD_STRUCTURE,SYNONYM_GROUPS,USER_DATA,REFERENCE_ID\n"
    "大阪,1,1,100,,名詞,固有名詞,地名,一般,*,*,オオサカ,,,C,,,,,,osaka\n"
    "府,1,1,200,,名詞,普通名詞,一般,*,*,*,フ,,,C,,,,,,\n"
    "大阪府,1,1,300,,名詞,固有名詞,地名,一般,*,*,オオサカフ,,,C,\"大阪,0,オオサカ,osaka/府,1,フ\",,,7/8,data,\n"
    "おおさか,1,1,400,大阪,名詞,固有名詞,地名,一般,*,*,オオサカ,大阪,,B,,,,,,\n";

// Entry 1 gets its cost from the assembly (-32768); entry 3 splits into a system word and a
// word of this dictionary ("U2").
const std::string_view kSampleUserLexicon =
    "東京タワー,1,1,-100,東京タワー,名詞,固有名詞,一般,*,*,*,トウキョウタワー,*,*,A,*,*,*,*\n"
    "スカイツリー,1,1,-32768,スカイツリー,名詞,固有名詞,一般,*,*,*,スカイツリー,*,*,A,*,*,*,*\n"
    "庁,1,1,100,庁,名詞,普通名詞,一般,*,*,*,チョウ,*,*,A,*,*,*,*\n"
    "東京都庁,1,1,100,東京都庁,名詞,固有名詞,一般,*,*,*,トウキョウトチョウ,*,*,B,2/U2,2/U2,*,*\n"
    "新語,1,1,100,新語,名詞,新規,*,*,*,*,シンゴ,*,*,A,*,*,*,*\n";

// Each line is a character category, left and right connection id, cost and six POS fields. KANJI
// and HIRAGANA have two templates each, so an unknown word of those categories gets two candidates
// with different parts of speech.
const std::string_view kSampleUnkDef =
    "DEFAULT,6,6,3857,補助記号,一般,*,*,*,*\n"
    "SPACE,6,6,6056,空白,*,*,*,*,*\n"
    "KANJI,1,1,14657,名詞,普通名詞,一般,*,*,*\n"
    "KANJI,1,1,18181,名詞,固有名詞,一般,*,*,*\n"
    "SYMBOL,6,6,17094,補助記号,一般,*,*,*,*\n"
    "NUMERIC,5,5,12450,名詞,数詞,*,*,*,*\n"
    "ALPHA,1,1,11633,名詞,普通名詞,一般,*,*,*\n"
    "HIRAGANA,1,1,16012,名詞,普通名詞,一般,*,*,*\n"
    "HIRAGANA,7,7,17786,感動詞,一般,*,*,*,*\n"
    "KATAKANA,1,1,10980,名詞,普通名詞,一般,*,*,*\n"
    "KANJINUMERIC,5,5,14170,名詞,数詞,*,*,*,*\n"
    "GREEK,1,1,11051,名詞,普通名詞,一般,*,*,*\n"
    "CYRILLIC,1,1,11140,名詞,普通名詞,一般,*,*,*\n";

namespace {

// Changing this changes the bytes of both samples, and with them the system signature that a user
// dictionary built earlier names.
constexpr int64_t kBuildSeconds = 1700000000;

// The compile time and description go in before any lexicon. Lexicons are read in the order given,
// and the first error stops the build. Resolve runs only after all of them are read, and only then
// does compile stream the output.
Result<std::string> read_and_compile(build::DictionaryBuilder& builder, const std::vector<std::string_view>& lexicons) {
  builder.set_compile_time(kBuildSeconds, 0);
  builder.set_description("varezuzad fuzz sample");
  for (std::string_view lexicon : lexicons) VZ_RETURN_IF_ERROR(builder.read_lexicon(build::DataSource::memory(lexicon)));
  VZ_RETURN_IF_ERROR(builder.resolve());
  std::string bytes;
  // Pieces are appended in the order compile passes them. The sink always reports success, so any
  // failure comes from the builder itself.
  VZ_RETURN_IF_ERROR(builder.compile([&](std::span<const std::string_view> pieces) -> Status {
    for (std::string_view piece : pieces) bytes.append(piece);
    return {};
  }));
  return bytes;
}

// A sample that does not build is a broken harness, not a finding about the input, so it aborts
// with the builder's error text.
std::string built_or_abort(Result<std::string> built, const char* what) {
  if (!built) broken(std::string("the sample ") + what + " does not build: " + built.error().display());
  return std::move(*built);
}

}  // namespace

// The matrix is read before any lexicon; a matrix error returns before the lexicons are touched.
Result<std::string> build_system_dictionary(std::string_view matrix, const std::vector<std::string_view>& lexicons) {
  build::DictionaryBuilder builder = build::DictionaryBuilder::system_builder();
  VZ_RETURN_IF_ERROR(builder.read_conn(build::DataSource::memory(matrix)));
  return read_and_compile(builder, lexicons);
}

Result<std::string> build_user_dictionary(std::shared_ptr<const dic::LoadedDictionary> system,
                                          const std::vector<std::string_view>& lexicons) {
  // view.lexicon points into *system, which stays alive as long as the builder because view.owner
  // holds the shared pointer.
  build::SystemDictionary view;
  view.pos_list = system->grammar.pos_list();
  if (const dic::ConnectionMatrix* matrix = system->grammar.matrix()) {
    view.left_size = matrix->left_size();
    view.right_size = matrix->right_size();
  }
  view.signature = system->description.signature;
  view.lexicon = &system->lexicon;
  // The reference id table is read only when the dictionary has a file behind it; a failure ends
  // the build with that error.
  if (system->file != nullptr) {
    VZ_ASSIGN_OR_RETURN(view.reference_ids, dic::load_reference_id_table(system->file->bytes(), system->description));
  }
  view.owner = system;
  build::DictionaryBuilder builder = build::DictionaryBuilder::user_builder(std::move(view));
  return read_and_compile(builder, lexicons);
}

// As a function-local static, this builds once, on the first call, even when several threads call
// it.
const std::string& sample_system_dictionary() {
  static const std::string bytes =
      built_or_abort(build_system_dictionary(kSampleMatrix, {kSampleLexicon, kSampleHeaderedLexicon}), "system dictionary");
  return bytes;
}

const std::string& sample_user_dictionary() {
  // Runs once: it gets the system sample, loads it and builds the user lexicon against it, so the
  // user sample names this process's system signature.
  static const std::string bytes = [] {
    const std::string& system_bytes = sample_system_dictionary();
    auto loaded = dic::load_system_dictionary(dic::DictionaryFile::from_bytes({system_bytes.begin(), system_bytes.end()}));
    if (!loaded) broken("the sample system dictionary does not load: " + loaded.error().display());
    auto system = std::make_shared<const dic::LoadedDictionary>(std::move(*loaded));
    return built_or_abort(build_user_dictionary(std::move(system), {kSampleUserLexicon}), "user dictionary");
  }();
  return bytes;
}

}  // namespace varezuzad::fuzz
