/*
 * Puts a wrapper around each library, device and surface of another surface library and hands
 * every wrapper the same plan, so one plan held by the test steers them all. A call that can be
 * made to fail asks the plan first: on a failure it returns the planned result and the inner
 * object never sees the call, otherwise the inner object does the work. Surfaces are wrapped on
 * their way out and unwrapped when passed back in to Blt or Flip, so the inner objects meet their
 * own kind. The plan is read at each call, so a test may change it between calls.
 */
#pragma once
// A surface library that forwards to the headless one and fails chosen calls
// on demand, so every way the display can fail is reachable from a test.
//
// Calls are named by what they make or do: "CreateDeviceEx", "CreateDevice",
// "QueryInterface", "SetCooperativeLevel", "SetDisplayMode", "CreateClipper",
// "GetMonitorFrequency", "CreateSurface primary", "CreateSurface draw" (a
// plain surface of any other size), "CreateSurface cursor" (64 x 64),
// "CreateSurface video" (video memory without a plain-surface cap),
// "GetAttachedSurface", "Flip", and "Blt <kind>" for the primary, back and
// draw surfaces.
#include <map>
#include <memory>
#include <string>

#include "platform/surface/Surface.h"

namespace testsupport {

// A default entry fails with the generic error from the first call on. Nothing limits the number
// of failures: an entry goes on failing until the test changes or removes it.
struct Fault {
    plat::SurfaceResult result = plat::DDERR_GENERIC_;
    int skip = 0;  // calls that still succeed before the failures start
};

class FaultPlan {
public:
    std::map<std::string, Fault> mFaults;
    bool mHasCreateDeviceEx = true;

    // Looks the call up with find, because operator[] would insert a default entry and so turn the
    // question itself into a fault. With skip = 2 the first two calls return false and count down
    // to 0, and the third and later ones fail. The count belongs to the name, so all objects
    // sharing the plan use it up together. result is written only when true is returned.
    bool Fails(const std::string& call, plat::SurfaceResult& result)
    {
        auto it = mFaults.find(call);
        if (it == mFaults.end())
            return false;
        if (it->second.skip > 0) {
            --it->second.skip;
            return false;
        }
        result = it->second.result;
        return true;
    }
};

class FaultySurface final : public plat::Surface {
public:
    FaultySurface(std::shared_ptr<plat::Surface> inner, std::string kind, std::shared_ptr<FaultPlan> plan)
        : mInner(std::move(inner)), mKind(std::move(kind)), mPlan(std::move(plan))
    {
    }

    // Gives back the surface behind a wrapper, one level deep. A null pointer stays null, since
    // dynamic_cast of null is null, and a surface that is not a wrapper passes through unchanged.
    static plat::Surface* Unwrap(plat::Surface* s)
    {
        auto* faulty = dynamic_cast<FaultySurface*>(s);
        return faulty ? faulty->mInner.get() : s;
    }

    plat::SurfaceResult Lock(const plat::RectI* rect, plat::SurfaceDesc& out, uint32_t flags) override
    {
        return mInner->Lock(rect, out, flags);
    }
    plat::SurfaceResult Unlock(const plat::RectI* rect) override { return mInner->Unlock(rect); }
    plat::SurfaceResult Blt(const plat::RectI* dst, plat::Surface* src, const plat::RectI* srcRect, uint32_t flags,
                            const plat::BltFx* fx) override
    {
        plat::SurfaceResult result;
        // The kind is that of the destination, the surface Blt is called on; a blit from the draw
        // surface to the back buffer asks for "Blt back".
        if (mPlan->Fails("Blt " + mKind, result))
            return result;
        return mInner->Blt(dst, Unwrap(src), srcRect, flags, fx);
    }
    plat::SurfaceResult Flip(plat::Surface* target, uint32_t flags) override
    {
        plat::SurfaceResult result;
        if (mPlan->Fails("Flip", result))
            return result;
        return mInner->Flip(Unwrap(target), flags);
    }
    plat::SurfaceResult GetAttachedSurface(uint32_t caps, std::shared_ptr<plat::Surface>& out) override
    {
        plat::SurfaceResult result;
        if (mPlan->Fails("GetAttachedSurface", result))
            return result;
        // Received apart from out, so that out is touched only when there is a surface to wrap.
        // Each call makes a new wrapper, so two calls for the same attached surface give different
        // pointers, though both reach the same inner one.
        std::shared_ptr<plat::Surface> inner;
        result = mInner->GetAttachedSurface(caps, inner);
        if (inner)
            out = std::make_shared<FaultySurface>(inner, "back", mPlan);
        return result;
    }
    plat::SurfaceResult GetSurfaceDesc(plat::SurfaceDesc& out) override { return mInner->GetSurfaceDesc(out); }
    plat::SurfaceResult SetColorKey(uint32_t flags, const plat::ColorKey* key) override
    {
        return mInner->SetColorKey(flags, key);
    }
    plat::SurfaceResult GetColorKey(uint32_t flags, plat::ColorKey& out) override
    {
        return mInner->GetColorKey(flags, out);
    }
    plat::SurfaceResult SetClipper(std::shared_ptr<plat::Clipper> clipper) override
    {
        return mInner->SetClipper(std::move(clipper));
    }

private:
    std::shared_ptr<plat::Surface> mInner;
    std::string mKind;
    std::shared_ptr<FaultPlan> mPlan;
};

class FaultyDevice final : public plat::SurfaceDevice, public std::enable_shared_from_this<FaultyDevice> {
public:
    FaultyDevice(std::shared_ptr<plat::SurfaceDevice> inner, std::shared_ptr<FaultPlan> plan)
        : mInner(std::move(inner)), mPlan(std::move(plan))
    {
    }

    plat::SurfaceResult QueryInterface(plat::DeviceInterface, std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        plat::SurfaceResult result;
        if (mPlan->Fails("QueryInterface", result))
            return result;
        // Hands out this same device, whatever interface was asked for, so later calls still pass
        // through the plan. shared_from_this needs the device to be owned by a shared_ptr already,
        // which Make sees to.
        out = shared_from_this();
        return plat::DD_OK_;
    }
    plat::SurfaceResult SetCooperativeLevel(plat::WindowHandle window, uint32_t flags) override
    {
        plat::SurfaceResult result;
        // The flag is tested first, so a call for a windowed level neither fails nor uses up the
        // skip count.
        if ((flags & plat::DDSCL_EXCLUSIVE_) && mPlan->Fails("SetCooperativeLevel", result))
            return result;
        return mInner->SetCooperativeLevel(window, flags);
    }
    plat::SurfaceResult SetDisplayMode(int32_t width, int32_t height, int32_t bits) override
    {
        plat::SurfaceResult result;
        if (mPlan->Fails("SetDisplayMode", result))
            return result;
        return mInner->SetDisplayMode(width, height, bits);
    }
    plat::SurfaceResult RestoreDisplayMode() override { return mInner->RestoreDisplayMode(); }
    plat::SurfaceResult CreateSurface(const plat::SurfaceDesc& desc, std::shared_ptr<plat::Surface>& out) override
    {
        // The kind serves twice: it completes the name of this call, and it stays with the surface
        // to name its later blits.
        std::string kind = KindOf(desc);
        plat::SurfaceResult result;
        if (mPlan->Fails("CreateSurface " + kind, result))
            return result;
        std::shared_ptr<plat::Surface> inner;
        result = mInner->CreateSurface(desc, inner);
        if (inner)
            out = std::make_shared<FaultySurface>(inner, kind, mPlan);
        return result;
    }
    plat::SurfaceResult CreateClipper(uint32_t flags, std::shared_ptr<plat::Clipper>& out) override
    {
        plat::SurfaceResult result;
        if (mPlan->Fails("CreateClipper", result))
            return result;
        // Clippers are handed out unwrapped, which is why SetClipper can pass them on as they are.
        return mInner->CreateClipper(flags, out);
    }
    plat::SurfaceResult GetMonitorFrequency(uint32_t& hertz) override
    {
        plat::SurfaceResult result;
        if (mPlan->Fails("GetMonitorFrequency", result))
            return result;
        return mInner->GetMonitorFrequency(hertz);
    }
    plat::SurfaceResult FlipToGDISurface() override { return mInner->FlipToGDISurface(); }
    plat::SurfaceResult GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) override
    {
        return mInner->GetAvailableVidMem(caps, total, free);
    }
    plat::SurfaceResult GetDeviceIdentifier(plat::DeviceIdentifier& out, uint32_t flags) override
    {
        return mInner->GetDeviceIdentifier(out, flags);
    }

private:
    // The order of the tests decides: the primary surface is known by its cap before its size is
    // looked at, and a 64 x 64 surface in video memory counts as "cursor", not "video". A draw
    // surface must therefore not be 64 x 64 if its faults are to be found.
    static std::string KindOf(const plat::SurfaceDesc& desc)
    {
        if (desc.caps & plat::DDSCAPS_PRIMARYSURFACE_)
            return "primary";
        if (desc.width == 64 && desc.height == 64)
            return "cursor";
        if (!(desc.caps & plat::DDSCAPS_OFFSCREENPLAIN_) && (desc.caps & plat::DDSCAPS_VIDEOMEMORY_))
            return "video";
        return "draw";
    }

    std::shared_ptr<plat::SurfaceDevice> mInner;
    std::shared_ptr<FaultPlan> mPlan;
};

class FaultySurfaceLibrary final : public plat::SurfaceLibrary {
public:
    FaultySurfaceLibrary(std::unique_ptr<plat::SurfaceLibrary> inner, std::shared_ptr<FaultPlan> plan)
        : mInner(std::move(inner)), mPlan(std::move(plan))
    {
    }

    bool HasCreateDeviceEx() const override { return mPlan->mHasCreateDeviceEx; }
    plat::SurfaceResult CreateDeviceEx(std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        return Make("CreateDeviceEx", out);
    }
    plat::SurfaceResult CreateDevice(std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        return Make("CreateDevice", out);
    }

private:
    // Both ways of making a device end in the inner CreateDeviceEx; the name only picks the entry
    // of the plan. A test can thus fail "CreateDeviceEx" and still get a working device from
    // CreateDevice.
    plat::SurfaceResult Make(const std::string& call, std::shared_ptr<plat::SurfaceDevice>& out)
    {
        plat::SurfaceResult result;
        if (mPlan->Fails(call, result))
            return result;
        std::shared_ptr<plat::SurfaceDevice> inner;
        result = mInner->CreateDeviceEx(inner);
        if (inner)
            out = std::make_shared<FaultyDevice>(inner, mPlan);
        return result;
    }

    std::unique_ptr<plat::SurfaceLibrary> mInner;
    std::shared_ptr<FaultPlan> mPlan;
};

} // namespace testsupport
