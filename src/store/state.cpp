/*
 * Builds a second state for a worker run by assigning each carried-over field by name; a field not
 * named here keeps its constructor default in the copy.
 */
#include "store/state.h"

namespace tolvik {

std::unique_ptr<TolvikState> TolvikState::workerCopy() const {
    // False skips the folder set-up, so making a copy never clears and removes tmp/.
    auto c = std::make_unique<TolvikState>(vPathTolvik, false);
    c->vPathLng = vPathLng;
    c->vPathDB = vPathDB;
    c->vPathTmp = vPathTmp;
    c->TolvikVersionWeb = TolvikVersionWeb;
    c->vNameIndexDBNow = vNameIndexDBNow;
    c->CreateIconOK = CreateIconOK;
    c->xShowIcons = xShowIcons;
    c->vLangTolvik = vLangTolvik;
    c->vFontName = vFontName;
    c->vFontSize = vFontSize;
    c->indexList = indexList;
    c->searchList = searchList;
    c->captions = captions;
    c->catalogueDamagedPath = catalogueDamagedPath;
    c->catalogueDamagedText = catalogueDamagedText;
    c->catalogueOrder = catalogueOrder;
    c->catalogueBase = catalogueBase;
    return c;
}

}  // namespace tolvik
