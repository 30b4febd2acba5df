/*
 * Chooses which form of each morpheme is reported as its surface. build() turns a projection into
 * a shared, immutable Projector: none for the plain surface, a fixed form for Normalized, Reading
 * or Dictionary, or a choice by POS for the other three, whose POS set is computed once from the
 * grammar. projected_surface() reads the chosen form from an analysed list.
 */
#include "projection.h"

#include <string_view>

#include "dic/word_info/info_subset.h"

namespace varezuzad::py {
namespace {

using config::Projection;

// Only the first element of the POS entry is compared, against the three listed names.
bool conjugates(const dic::PosEntry& pos) {
  const std::string& first = pos[0];
  return first == "動詞" || first == "形容詞" || first == "助動詞";
}

}  // namespace

uint32_t Projector::field_of(Projection projection) {
  switch (projection) {
    case Projection::Surface:
      return 0;
    case Projection::Reading:
      return dic::InfoSubset::kReadingForm;
    case Projection::Dictionary:
    case Projection::DictionaryAndSurface:
      return dic::InfoSubset::kDictionaryForm;
    case Projection::Normalized:
    case Projection::NormalizedAndSurface:
    case Projection::NormalizedNouns:
      return dic::InfoSubset::kNormalizedForm;
  }
  // Reached only for a value outside the listed enumerators; no extra field is then requested.
  return 0;
}

bool Projector::reads_pos(Projection projection) {
  return projection == Projection::DictionaryAndSurface || projection == Projection::NormalizedAndSurface ||
         projection == Projection::NormalizedNouns;
}

Result<std::shared_ptr<const Projector>> Projector::build(Projection projection, const dic::Grammar& grammar) {
  // The empty pointer stands for the surface projection, since projected_surface and projection_of
  // both read null as Surface, so no member set is built.
  if (projection == Projection::Surface) return std::shared_ptr<const Projector>{};
  std::shared_ptr<Projector> projector(new Projector());
  projector->projection_ = projection;
  switch (projection) {
    case Projection::Normalized:
      projector->member_form_ = Form::Normalized;
      return std::shared_ptr<const Projector>(std::move(projector));
    case Projection::Reading:
      projector->member_form_ = Form::Reading;
      return std::shared_ptr<const Projector>(std::move(projector));
    case Projection::Dictionary:
      projector->member_form_ = Form::Dictionary;
      return std::shared_ptr<const Projector>(std::move(projector));
    // Only the three mixed projections fall through to the POS-based setup below.
    default:
      break;
  }
  projector->by_pos_ = true;
  const bool nouns = projection == Projection::NormalizedNouns;
  // Conjugating words keep their surface; words without a conjugation form are normalized.
  projector->member_form_ = nouns ? Form::Normalized : Form::Surface;
  // For example, with DictionaryAndSurface a conjugating POS reports Surface and every other POS
  // Dictionary; with NormalizedNouns a POS whose sixth element is "*" reports Normalized and all
  // others Surface.
  projector->other_form_ = projection == Projection::DictionaryAndSurface ? Form::Dictionary
                           : nouns                                        ? Form::Surface
                                                                          : Form::Normalized;
  const auto& table = grammar.pos_list();
  // Each id is the POS's index in the table, narrowed to uint16_t to match the pos_id that
  // form_for later receives.
  for (size_t id = 0; id < table.size(); ++id) {
    const bool member = nouns ? table[id][5] == "*" : conjugates(table[id]);
    if (member) projector->members_.insert(static_cast<uint16_t>(id));
  }
  return std::shared_ptr<const Projector>(std::move(projector));
}

Result<std::string_view> projected_surface(const Projector* projector, analysis::MorphemeList& list, size_t i) {
  // The POS id is read only when a projector exists.
  const Form form = projector == nullptr ? Form::Surface : projector->form_for(list.pos_id(i));
  switch (form) {
    case Form::Surface:
      return list.surface(i);
    case Form::Normalized:
      return list.normalized_form(i);
    case Form::Reading:
      return list.reading_form(i);
    case Form::Dictionary:
      return list.dictionary_form(i);
  }
  // Reached only for a Form value outside the four enumerators.
  return list.surface(i);
}

}  // namespace varezuzad::py
