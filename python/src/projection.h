// Projector: decides which form of a morpheme is reported as its surface (the configured or
// per-tokenizer projection). Built once per dictionary or tokenizer from the grammar's POS
// table; immutable and shared by reference between the dictionary, its tokenizers, their
// result lists and the morphemes taken from them.
//
// Thread-safety: immutable after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "analysis/mlist.h"
#include "config/projection.h"
#include "dic/grammar.h"
#include "util/error.h"

namespace varezuzad::py {

enum class Form : uint8_t { Surface, Normalized, Reading, Dictionary };

class Projector {
 public:
  // Null for the plain surface projection; otherwise a form or POS-set projector. A POS
  // without six elements is a broken dictionary and fails with InvalidDictionaryGrammar.
  static Result<std::shared_ptr<const Projector>> build(config::Projection projection, const dic::Grammar& grammar);

  // The InfoSubset field the projector needs loaded (0 for the surface).
  static uint32_t field_of(config::Projection projection);
  // The projection a projector was built for (a null projector is the plain surface).
  static config::Projection projection_of(const std::shared_ptr<const Projector>& projector) {
    return projector ? projector->projection_ : config::Projection::Surface;
  }
  // Whether the projector chooses the form by part of speech (and so needs the POS id loaded).
  static bool reads_pos(config::Projection projection);

  // The form to report for a morpheme with this POS id.
  Form form_for(uint16_t pos_id) const {
    if (!by_pos_) return member_form_;
    return members_.contains(pos_id) ? member_form_ : other_form_;
  }

 private:
  Projector() = default;

  config::Projection projection_ = config::Projection::Surface;
  bool by_pos_ = false;
  Form member_form_ = Form::Surface;
  Form other_form_ = Form::Surface;
  std::unordered_set<uint16_t> members_;
};

using ProjectorRef = std::shared_ptr<const Projector>;

// The text reported for morpheme `i` of an analysed list: its surface without a projector,
// else the form the projector chooses.
Result<std::string_view> projected_surface(const Projector* projector, analysis::MorphemeList& list, size_t i);

}  // namespace varezuzad::py
