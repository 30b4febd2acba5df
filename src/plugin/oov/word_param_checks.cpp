/*
 * Range checks behind check_word_params: the left id, the right id and the cost are checked in
 * that order and the first failure is returned before any value is narrowed to 16 bits.
 */
#include "plugin/oov/word_param_checks.h"

#include <string>

namespace varezuzad::plugin {
namespace {

// `bound` is the number of ids the matrix dimension holds; the line of a bound failure is the id.
Status check_id(const char* name, int64_t id, int64_t bound) {
  if (id < 0) {
    return fail(Error::invalid_data_format(
        std::string(name) + " was negative (" + std::to_string(id) + "), it must be positive", 0));
  }
  // The id itself is passed as the error's line value: leftId 500 against 400 rows gives "max
  // grammar leftId is 400" with 500.
  if (id >= bound) {
    return fail(Error::invalid_data_format("max grammar " + std::string(name) + " is " + std::to_string(bound), id));
  }
  return {};
}

Status check_cost(int64_t cost) {
  // The accepted range is exactly that of int16_t, so the cast at the end keeps the cost
  // unchanged.
  if (cost < -32768) {
    return fail(Error::invalid_data_format(
        "cost (" + std::to_string(cost) + ") was lower than the lowest acceptable value (-32768)", 0));
  }
  if (cost > 32767) {
    return fail(Error::invalid_data_format(
        "cost (" + std::to_string(cost) + ") was higher than highest acceptable value (32767)", 0));
  }
  return {};
}

}  // namespace

Result<CheckedWordParams> check_word_params(const dic::Grammar& grammar, int64_t left_id, int64_t right_id,
                                            int64_t cost) {
  const dic::ConnectionMatrix* matrix = grammar.matrix();
  // Without a matrix both bounds are 0, so every id is refused.
  VZ_RETURN_IF_ERROR(check_id("leftId", left_id, matrix ? matrix->right_size() : 0));
  VZ_RETURN_IF_ERROR(check_id("rightId", right_id, matrix ? matrix->left_size() : 0));
  VZ_RETURN_IF_ERROR(check_cost(cost));
  return CheckedWordParams{static_cast<int16_t>(left_id), static_cast<int16_t>(right_id), static_cast<int16_t>(cost)};
}

}  // namespace varezuzad::plugin
