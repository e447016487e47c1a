#include "SampleTree.h"

namespace sampledata {

void AddObjects(SampleTree& /*tree*/)
{
}

} // namespace sampledata
