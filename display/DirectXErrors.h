/*
 * Builds the error constants at compile time in two ways. Codes the services share are written out
 * in full and then given service names as plain aliases, while codes that belong to one service
 * come from a single macro list that combines a facility with a small number. This header expands
 * that list into constants, and DirectXErrors.cpp expands it again into the table DirectXErrorName
 * searches, so constant and printed name cannot drift apart. Callers compare the numbers; the
 * names matter only for text. Since aliases are equal numbers, a reported name does not tell which
 * service failed.
 */
#pragma once
// The error codes of the DirectDraw 7, Direct3D 7 and DirectSound services,
// with the values those services report. The platform layer's own surface,
// device and mixer errors are given these numbers, so a logged failure reads
// the same as on the system the game was made for.
#include <cstdint>
#include <string>

namespace Zest {

// An HRESULT: negative for a failure. Kept signed, as the system's type is.
using HResult = int32_t;

// Takes the bits unsigned because a literal such as 0x80004005 does not fit a signed 32-bit
// integer; the cast keeps the bit pattern and the top bit becomes the sign. 0x80004005 is
// 2147500037 unsigned and turns into -2147467259, so a test for a value below zero recognises a
// failure. It must stay constexpr: the constants below and the static_asserts over the name table
// are evaluated during compilation.
constexpr HResult Hr(uint32_t bits) { return static_cast<HResult>(bits); }
// Failure codes of facility 0x876 (DirectDraw and Direct3D) and 0x878
// (DirectSound): severity bit, facility, then the service's own code.
constexpr HResult DirectDrawCode(uint32_t code) { return Hr(0x88760000u | code); }
// The facility is what keeps equal service numbers apart: 100 gives 0x88780064 here
// (DSERR_BADFORMAT) but 0x88760064 through DirectDrawCode (DDERR_INVALIDCAPS). The number is OR-ed
// in, so it has to fit the low 16 bits; a larger one would alter the facility bits.
constexpr HResult DirectSoundCode(uint32_t code) { return Hr(0x88780000u | code); }

// Success has no row in the name table, and the table's compile-time check rejects a row whose
// code is zero. DirectXErrorName therefore falls through to its hexadecimal output and gives "0".
// The Windows headers define this name and many below as macros, so these declarations do not
// parse in a source that has included those headers first.
constexpr HResult DD_OK = 0;
constexpr HResult D3D_OK = 0;
// The three success names are the same zero, so a result may be compared with whichever suits the
// service called.
constexpr HResult DS_OK = 0;

// Generic COM codes the services share.
constexpr HResult E_NOTIMPL = Hr(0x80004001u);
// Reported as "DSERR_NOINTERFACE", whichever service returned it.
constexpr HResult E_NOINTERFACE = Hr(0x80004002u);
// Reported as "DSERR_GENERIC", so a surface call that fails with this code also reads as a sound
// error in a log.
constexpr HResult E_FAIL = Hr(0x80004005u);
// The one shared code reported under its generic name, "E_OUTOFMEMORY". Facility 7 in 0x8007 marks
// a wrapped Win32 error, here number 14 (0x0E).
constexpr HResult E_OUTOFMEMORY = Hr(0x8007000Eu);
// Another wrapped Win32 error, number 87 (0x57), reported as "DDERR_INVALIDPARAMS" for sound calls
// too.
constexpr HResult E_INVALIDARG = Hr(0x80070057u);
constexpr HResult CLASS_E_NOAGGREGATION = Hr(0x80040110u);
// Reported as "DDERR_NOTINITIALIZED".
constexpr HResult CO_E_NOTINITIALIZED = Hr(0x800401F0u);

// The services' names for those shared codes. A shared code has one name
// when reported (see DirectXErrorName); every alias here carries its value.
constexpr HResult DDERR_UNSUPPORTED = E_NOTIMPL;
// Equal to DSERR_GENERIC below. Two aliases of one code cannot both be case labels in the same
// switch, because the compiler refuses the duplicate value.
constexpr HResult DDERR_GENERIC = E_FAIL;
// Not the same as DDERR_OUTOFVIDEOMEMORY, which has its own code, 0x8876017C; a check for one does
// not catch the other.
constexpr HResult DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HResult DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HResult DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED;
// Prints as "DDERR_UNSUPPORTED", since the table holds a single row for the value. Giving this
// alias a row of its own would stop the build at the check that codes are distinct.
constexpr HResult DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HResult DSERR_NOINTERFACE = E_NOINTERFACE;
constexpr HResult DSERR_GENERIC = E_FAIL;
constexpr HResult DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
// Singular here, plural in the DirectDraw alias; the value is the same, and the plural name is the
// one reported.
constexpr HResult DSERR_INVALIDPARAM = E_INVALIDARG;
// The only service alias of this code, and the name it is reported under.
constexpr HResult DSERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;

// The codes that belong to one service, each with a value of its own.
// X(name, value) once per code; expanded below into constants and, in
// DirectXErrors.cpp, into the name table.
#define ZEST_DIRECTX_OWN_ERRORS(X) \
    /* DirectDraw */ \
    X(DDERR_ALREADYINITIALIZED, DirectDrawCode(5)) \
    X(DDERR_CANNOTATTACHSURFACE, DirectDrawCode(10)) \
    X(DDERR_CANNOTDETACHSURFACE, DirectDrawCode(20)) \
    X(DDERR_CURRENTLYNOTAVAIL, DirectDrawCode(40)) \
    X(DDERR_EXCEPTION, DirectDrawCode(55)) \
    X(DDERR_HEIGHTALIGN, DirectDrawCode(90)) \
    X(DDERR_INCOMPATIBLEPRIMARY, DirectDrawCode(95)) \
    X(DDERR_INVALIDCAPS, DirectDrawCode(100)) \
    X(DDERR_INVALIDCLIPLIST, DirectDrawCode(110)) \
    X(DDERR_INVALIDMODE, DirectDrawCode(120)) \
    X(DDERR_INVALIDOBJECT, DirectDrawCode(130)) \
    X(DDERR_INVALIDPIXELFORMAT, DirectDrawCode(145)) \
    X(DDERR_INVALIDRECT, DirectDrawCode(150)) \
    X(DDERR_LOCKEDSURFACES, DirectDrawCode(160)) \
    X(DDERR_NO3D, DirectDrawCode(170)) \
    X(DDERR_NOALPHAHW, DirectDrawCode(180)) \
    X(DDERR_NOCLIPLIST, DirectDrawCode(205)) \
    X(DDERR_NOCOLORCONVHW, DirectDrawCode(210)) \
    X(DDERR_NOCOLORKEY, DirectDrawCode(215)) \
    X(DDERR_NOCOLORKEYHW, DirectDrawCode(220)) \
    X(DDERR_NOCOOPERATIVELEVELSET, DirectDrawCode(212)) \
    X(DDERR_NODIRECTDRAWSUPPORT, DirectDrawCode(222)) \
    X(DDERR_NOEXCLUSIVEMODE, DirectDrawCode(225)) \
    X(DDERR_NOFLIPHW, DirectDrawCode(230)) \
    X(DDERR_NOGDI, DirectDrawCode(240)) \
    X(DDERR_NOMIRRORHW, DirectDrawCode(250)) \
    X(DDERR_NOOVERLAYHW, DirectDrawCode(260)) \
    X(DDERR_NOSTEREOHARDWARE, DirectDrawCode(181)) \
    X(DDERR_NOSURFACELEFT, DirectDrawCode(182)) \
    X(DDERR_NOTFOUND, DirectDrawCode(255)) \
    X(DDERR_OVERLAPPINGRECTS, DirectDrawCode(270)) \
    X(DDERR_CANTLOCKSURFACE, DirectDrawCode(435)) \
    X(DDERR_COLORKEYNOTSET, DirectDrawCode(400)) \
    X(DDERR_NORASTEROPHW, DirectDrawCode(280)) \
    X(DDERR_NOROTATIONHW, DirectDrawCode(290)) \
    X(DDERR_NOSTRETCHHW, DirectDrawCode(310)) \
    X(DDERR_NOT4BITCOLOR, DirectDrawCode(316)) \
    X(DDERR_NOT4BITCOLORINDEX, DirectDrawCode(317)) \
    X(DDERR_NOT8BITCOLOR, DirectDrawCode(320)) \
    X(DDERR_NOTEXTUREHW, DirectDrawCode(330)) \
    X(DDERR_NOVSYNCHW, DirectDrawCode(335)) \
    X(DDERR_NOZBUFFERHW, DirectDrawCode(340)) \
    X(DDERR_NOZOVERLAYHW, DirectDrawCode(350)) \
    X(DDERR_OUTOFCAPS, DirectDrawCode(360)) \
    X(DDERR_OUTOFVIDEOMEMORY, DirectDrawCode(380)) \
    X(DDERR_OVERLAYCANTCLIP, DirectDrawCode(382)) \
    X(DDERR_OVERLAYCOLORKEYONLYONEACTIVE, DirectDrawCode(384)) \
    X(DDERR_PALETTEBUSY, DirectDrawCode(387)) \
    X(DDERR_SURFACEALREADYATTACHED, DirectDrawCode(410)) \
    X(DDERR_SURFACEALREADYDEPENDENT, DirectDrawCode(420)) \
    X(DDERR_SURFACEBUSY, DirectDrawCode(430)) \
    X(DDERR_SURFACEISOBSCURED, DirectDrawCode(440)) \
    X(DDERR_SURFACELOST, DirectDrawCode(450)) \
    X(DDERR_SURFACENOTATTACHED, DirectDrawCode(460)) \
    X(DDERR_TOOBIGHEIGHT, DirectDrawCode(470)) \
    X(DDERR_TOOBIGSIZE, DirectDrawCode(480)) \
    X(DDERR_TOOBIGWIDTH, DirectDrawCode(490)) \
    X(DDERR_UNSUPPORTEDFORMAT, DirectDrawCode(510)) \
    X(DDERR_UNSUPPORTEDMASK, DirectDrawCode(520)) \
    X(DDERR_BLTFASTCANTCLIP, DirectDrawCode(574)) \
    X(DDERR_CANTCREATEDC, DirectDrawCode(585)) \
    X(DDERR_CANTDUPLICATE, DirectDrawCode(583)) \
    X(DDERR_CANTPAGELOCK, DirectDrawCode(640)) \
    X(DDERR_CANTPAGEUNLOCK, DirectDrawCode(660)) \
    X(DDERR_CLIPPERISUSINGHWND, DirectDrawCode(567)) \
    X(DDERR_DCALREADYCREATED, DirectDrawCode(620)) \
    X(DDERR_DEVICEDOESNTOWNSURFACE, DirectDrawCode(699)) \
    X(DDERR_DIRECTDRAWALREADYCREATED, DirectDrawCode(562)) \
    X(DDERR_EXCLUSIVEMODEALREADYSET, DirectDrawCode(581)) \
    X(DDERR_EXPIRED, DirectDrawCode(691)) \
    X(DDERR_HWNDALREADYSET, DirectDrawCode(571)) \
    X(DDERR_HWNDSUBCLASSED, DirectDrawCode(570)) \
    X(DDERR_IMPLICITLYCREATED, DirectDrawCode(588)) \
    X(DDERR_INVALIDDIRECTDRAWGUID, DirectDrawCode(561)) \
    X(DDERR_INVALIDPOSITION, DirectDrawCode(579)) \
    X(DDERR_INVALIDSTREAM, DirectDrawCode(521)) \
    X(DDERR_INVALIDSURFACETYPE, DirectDrawCode(592)) \
    X(DDERR_MOREDATA, DirectDrawCode(690)) \
    X(DDERR_NOBLTHW, DirectDrawCode(575)) \
    X(DDERR_NOCLIPPERATTACHED, DirectDrawCode(568)) \
    X(DDERR_NODC, DirectDrawCode(586)) \
    X(DDERR_NODDROPSHW, DirectDrawCode(576)) \
    X(DDERR_NODIRECTDRAWHW, DirectDrawCode(563)) \
    X(DDERR_NOEMULATION, DirectDrawCode(565)) \
    X(DDERR_NOFOCUSWINDOW, DirectDrawCode(602)) \
    X(DDERR_NOHWND, DirectDrawCode(569)) \
    X(DDERR_NOMIPMAPHW, DirectDrawCode(591)) \
    X(DDERR_NONONLOCALVIDMEM, DirectDrawCode(630)) \
    X(DDERR_NOOPTIMIZEHW, DirectDrawCode(600)) \
    X(DDERR_NOPALETTEATTACHED, DirectDrawCode(572)) \
    X(DDERR_NOPALETTEHW, DirectDrawCode(573)) \
    X(DDERR_NOTAOVERLAYSURFACE, DirectDrawCode(580)) \
    X(DDERR_NOTFLIPPABLE, DirectDrawCode(582)) \
    X(DDERR_NOTLOADED, DirectDrawCode(601)) \
    X(DDERR_NOTLOCKED, DirectDrawCode(584)) \
    X(DDERR_NOTPAGELOCKED, DirectDrawCode(680)) \
    X(DDERR_NOTPALETTIZED, DirectDrawCode(589)) \
    X(DDERR_OVERLAYNOTVISIBLE, DirectDrawCode(577)) \
    X(DDERR_PRIMARYSURFACEALREADYEXISTS, DirectDrawCode(564)) \
    X(DDERR_REGIONTOOSMALL, DirectDrawCode(566)) \
    X(DDERR_UNSUPPORTEDMODE, DirectDrawCode(590)) \
    X(DDERR_VERTICALBLANKINPROGRESS, DirectDrawCode(537)) \
    X(DDERR_VIDEONOTACTIVE, DirectDrawCode(695)) \
    X(DDERR_WASSTILLDRAWING, DirectDrawCode(540)) \
    X(DDERR_WRONGMODE, DirectDrawCode(587)) \
    X(DDERR_XALIGN, DirectDrawCode(560)) \
    /* Direct3D */ \
    X(D3DERR_BADMAJORVERSION, DirectDrawCode(700)) \
    X(D3DERR_BADMINORVERSION, DirectDrawCode(701)) \
    X(D3DERR_DEVICEAGGREGATED, DirectDrawCode(707)) \
    X(D3DERR_INITFAILED, DirectDrawCode(706)) \
    X(D3DERR_INBEGIN, DirectDrawCode(770)) \
    X(D3DERR_INVALID_DEVICE, DirectDrawCode(705)) \
    X(D3DERR_INVALIDCURRENTVIEWPORT, DirectDrawCode(735)) \
    X(D3DERR_INVALIDPALETTE, DirectDrawCode(744)) \
    X(D3DERR_INVALIDPRIMITIVETYPE, DirectDrawCode(736)) \
    X(D3DERR_INVALIDRAMPTEXTURE, DirectDrawCode(739)) \
    X(D3DERR_INVALIDVERTEXTYPE, DirectDrawCode(737)) \
    X(D3DERR_LIGHT_SET_FAILED, DirectDrawCode(750)) \
    X(D3DERR_LIGHTHASVIEWPORT, DirectDrawCode(751)) \
    X(D3DERR_LIGHTNOTINTHISVIEWPORT, DirectDrawCode(752)) \
    X(D3DERR_MATERIAL_CREATE_FAILED, DirectDrawCode(740)) \
    X(D3DERR_MATERIAL_DESTROY_FAILED, DirectDrawCode(741)) \
    X(D3DERR_MATERIAL_GETDATA_FAILED, DirectDrawCode(743)) \
    X(D3DERR_MATERIAL_SETDATA_FAILED, DirectDrawCode(742)) \
    X(D3DERR_MATRIX_CREATE_FAILED, DirectDrawCode(730)) \
    X(D3DERR_MATRIX_DESTROY_FAILED, DirectDrawCode(731)) \
    X(D3DERR_MATRIX_GETDATA_FAILED, DirectDrawCode(733)) \
    X(D3DERR_MATRIX_SETDATA_FAILED, DirectDrawCode(732)) \
    X(D3DERR_NOCURRENTVIEWPORT, DirectDrawCode(775)) \
    X(D3DERR_NOTINBEGIN, DirectDrawCode(771)) \
    X(D3DERR_NOVIEWPORTS, DirectDrawCode(772)) \
    X(D3DERR_SCENE_BEGIN_FAILED, DirectDrawCode(762)) \
    X(D3DERR_SCENE_END_FAILED, DirectDrawCode(763)) \
    X(D3DERR_SCENE_IN_SCENE, DirectDrawCode(760)) \
    X(D3DERR_SCENE_NOT_IN_SCENE, DirectDrawCode(761)) \
    X(D3DERR_SETVIEWPORTDATA_FAILED, DirectDrawCode(734)) \
    X(D3DERR_SURFACENOTINVIDMEM, DirectDrawCode(747)) \
    X(D3DERR_TEXTURE_BADSIZE, DirectDrawCode(738)) \
    X(D3DERR_TEXTURE_CREATE_FAILED, DirectDrawCode(721)) \
    X(D3DERR_TEXTURE_DESTROY_FAILED, DirectDrawCode(722)) \
    X(D3DERR_TEXTURE_GETSURF_FAILED, DirectDrawCode(729)) \
    X(D3DERR_TEXTURE_LOAD_FAILED, DirectDrawCode(725)) \
    X(D3DERR_TEXTURE_LOCK_FAILED, DirectDrawCode(723)) \
    X(D3DERR_TEXTURE_LOCKED, DirectDrawCode(727)) \
    X(D3DERR_TEXTURE_NO_SUPPORT, DirectDrawCode(720)) \
    X(D3DERR_TEXTURE_NOT_LOCKED, DirectDrawCode(728)) \
    X(D3DERR_TEXTURE_SWAP_FAILED, DirectDrawCode(726)) \
    X(D3DERR_TEXTURE_UNLOCK_FAILED, DirectDrawCode(724)) \
    X(D3DERR_VIEWPORTDATANOTSET, DirectDrawCode(773)) \
    X(D3DERR_VIEWPORTHASNODEVICE, DirectDrawCode(774)) \
    X(D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY, DirectDrawCode(745)) \
    X(D3DERR_ZBUFF_NEEDS_VIDEOMEMORY, DirectDrawCode(746)) \
    X(D3DERR_INVALIDVERTEXFORMAT, DirectDrawCode(2048)) \
    X(D3DERR_COLORKEYATTACHED, DirectDrawCode(2050)) \
    X(D3DERR_CONFLICTINGTEXTUREFILTER, DirectDrawCode(2078)) \
    X(D3DERR_CONFLICTINGTEXTUREPALETTE, DirectDrawCode(2086)) \
    X(D3DERR_CONFLICTINGRENDERSTATE, DirectDrawCode(2081)) \
    X(D3DERR_INBEGINSTATEBLOCK, DirectDrawCode(2101)) \
    X(D3DERR_INVALIDMATRIX, DirectDrawCode(2084)) \
    X(D3DERR_INVALIDSTATEBLOCK, DirectDrawCode(2100)) \
    X(D3DERR_NOTINBEGINSTATEBLOCK, DirectDrawCode(2102)) \
    X(D3DERR_STENCILBUFFER_NOTPRESENT, DirectDrawCode(2071)) \
    X(D3DERR_TOOMANYOPERATIONS, DirectDrawCode(2077)) \
    X(D3DERR_TOOMANYPRIMITIVES, DirectDrawCode(2083)) \
    X(D3DERR_UNSUPPORTEDALPHAARG, DirectDrawCode(2076)) \
    X(D3DERR_UNSUPPORTEDALPHAOPERATION, DirectDrawCode(2075)) \
    X(D3DERR_UNSUPPORTEDCOLORARG, DirectDrawCode(2074)) \
    X(D3DERR_UNSUPPORTEDCOLOROPERATION, DirectDrawCode(2073)) \
    X(D3DERR_UNSUPPORTEDFACTORVALUE, DirectDrawCode(2079)) \
    X(D3DERR_UNSUPPORTEDTEXTUREFILTER, DirectDrawCode(2082)) \
    X(D3DERR_VBUF_CREATE_FAILED, DirectDrawCode(2061)) \
    X(D3DERR_VERTEXBUFFERLOCKED, DirectDrawCode(2062)) \
    X(D3DERR_VERTEXBUFFEROPTIMIZED, DirectDrawCode(2060)) \
    X(D3DERR_VERTEXBUFFERUNLOCKFAILED, DirectDrawCode(2063)) \
    X(D3DERR_WRONGTEXTUREFORMAT, DirectDrawCode(2072)) \
    X(D3DERR_ZBUFFER_NOTPRESENT, DirectDrawCode(2070)) \
    /* DirectSound */ \
    X(DSERR_ALLOCATED, DirectSoundCode(10)) \
    X(DSERR_ALREADYINITIALIZED, DirectSoundCode(130)) \
    X(DSERR_BADFORMAT, DirectSoundCode(100)) \
    X(DSERR_BUFFERLOST, DirectSoundCode(150)) \
    X(DSERR_CONTROLUNAVAIL, DirectSoundCode(30)) \
    X(DSERR_INVALIDCALL, DirectSoundCode(50)) \
    X(DSERR_NODRIVER, DirectSoundCode(120)) \
    X(DSERR_OTHERAPPHASPRIO, DirectSoundCode(160)) \
    X(DSERR_PRIOLEVELNEEDED, DirectSoundCode(70)) \
    X(DSERR_UNINITIALIZED, DirectSoundCode(170))

// The semicolon belongs to the macro because the list puts nothing between its rows. The
// definitions can sit in a header that several sources include, since a constexpr variable at
// namespace scope has internal linkage.
#define ZEST_DEFINE_DIRECTX_ERROR(name, value) constexpr HResult name = value;
// The row for DDERR_SURFACELOST, with 450 (0x1C2), becomes a constant of value 0x887601C2. The
// expansion has to follow DirectDrawCode and DirectSoundCode, which the rows call. A new code
// needs one row in the list and a higher count in DirectXErrors.cpp, where 193 covers these rows
// plus seven shared codes; a value already used fails the build there. Each row but the last ends
// in a backslash, and notes inside the list must be block comments, because a line comment would
// swallow the rows joined after it. The list macro stays defined for that second expansion.
ZEST_DIRECTX_OWN_ERRORS(ZEST_DEFINE_DIRECTX_ERROR)
#undef ZEST_DEFINE_DIRECTX_ERROR

// The name of a code ("DDERR_SURFACELOST"), "0" for success, or the code in
// lower-case hexadecimal without a prefix when it has no name.
std::string DirectXErrorName(HResult code);

} // namespace Zest
