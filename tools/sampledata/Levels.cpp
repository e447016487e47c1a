#include "SampleTree.h"

namespace sampledata {

void AddLevels(SampleTree& /*tree*/)
{
}

} // namespace sampledata
