/*
 * Passes open, send and close straight through to the implementation object made in the
 * constructor.
 */
#include "autodial/TAutodial.h"

#include "autodial/TAutodialImp.h"

TAutodial::TAutodial(
    TKDesktop& user, const TDialDevices& devices, std::chrono::milliseconds writeTimeout)
    : Imp(std::make_unique<TAutodialImp>(user, devices, writeTimeout))
{
}

// Defaulted here because unique_ptr needs the complete TAutodialImp to delete it.
TAutodial::~TAutodial() = default;

bool TAutodial::Open(int portIndex, unsigned bitsPerSecond)
{
    return Imp->Open(portIndex, bitsPerSecond);
}

bool TAutodial::Send(std::string_view text)
{
    return Imp->Send(text);
}

void TAutodial::Close()
{
    Imp->Close();
}
