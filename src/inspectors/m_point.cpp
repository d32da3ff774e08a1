#include "inspectors/m_point.h"

namespace velidor {

// Out of line so that the class has one home for its virtual table.
MPoint::~MPoint() = default;

}  // namespace velidor
