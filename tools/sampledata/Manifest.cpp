#include "SampleTree.h"

namespace sampledata {

void AddManifest(SampleTree& /*tree*/)
{
}

} // namespace sampledata
