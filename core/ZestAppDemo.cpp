// The demo event stream: every event starts with a header that carries the
// number of updates since the previous one.
#include "core/ZestAppBase.h"

namespace Zest {

void ZestAppBase::WriteDemoEventHeader()
{
    int32_t gap = mUpdateCount - mLastDemoUpdateCnt;
    // A gap wider than the 4-bit field is bridged with filler events.
    while (gap > 15) {
        mDemoBuffer.PutBits(15, 4);
        mLastDemoUpdateCnt += 15;
        mDemoBuffer.PutBits(0, 1);
        mDemoBuffer.PutBits(DEMO_FILLER, 5);
        ++mDemoCmdOrder;
        gap = mUpdateCount - mLastDemoUpdateCnt;
    }
    mDemoBuffer.PutBits(static_cast<uint32_t>(gap), 4);
    ++mDemoCmdOrder;
    mLastDemoUpdateCnt = mUpdateCount;
}

bool ZestAppBase::ReadDemoEventHeader()
{
    if (mDemoNeedsCommand) {
        mLastDemoUpdateCnt += mDemoBuffer.GetBits(4, false);
        mDemoIsShort = mDemoBuffer.GetBits(1, false) == 1;
        mDemoCmdNum = mDemoBuffer.GetBits(mDemoIsShort ? 1 : 5, false);
        ++mDemoCmdOrder;
        mDemoNeedsCommand = false;
    }
    return mUpdateCount == mLastDemoUpdateCnt;
}

} // namespace Zest
