// A library that imports from SDL what tools/check-imports is to judge: a
// function SDL 2.0.20 has, and, built with CATGAME_IMPORT_LATER, one that
// no SDL has, which the check's tests declare in headers of their own as a
// newer SDL's function their words do not date. It is never loaded.
extern "C" int SDL_Init(unsigned flags);
#if defined(CATGAME_IMPORT_LATER)
extern "C" int SDL_LaterCall(void);
#endif

extern "C" int ImportsOfSdl()
{
    int result = SDL_Init(0);
#if defined(CATGAME_IMPORT_LATER)
    result += SDL_LaterCall();
#endif
    return result;
}
