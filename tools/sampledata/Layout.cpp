#include "SampleTree.h"

namespace sampledata {

void AddLayout(SampleTree& /*tree*/)
{
}

} // namespace sampledata
