// The projector of the output layer under the binding's names.
#pragma once

#include "output/projector.h"

namespace varezuzad::py {

using output::Form;
using output::projected_surface;
using output::Projector;
using output::ProjectorRef;

}  // namespace varezuzad::py
