#include "SampleTree.h"

namespace sampledata {

void AddFonts(SampleTree& /*tree*/)
{
}

} // namespace sampledata
