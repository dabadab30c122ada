/*
 * Passes the editor's creation and closing, size queries and timer ticks on to the instance's host
 * object. CreateViewContainer looks that object up and keeps the pointer, so that
 * DeleteViewContainer closes the editor on the same object; the size and timer calls look it up
 * afresh. Standard exceptions from these forwarded calls are logged and go no further.
 */
#include "hostbridge/src/CWrapperGUI.h"

#include "hostbridge/src/HostBridge_Parameters.h"

#include <exception>

using namespace Kestova;

AAX_IEffectGUI* CWrapperGUI::Create()
{
    try {
        CLog::LogMessage("gui", LOG_DEBUG, "create gui aax callback");
        CLog::LogMessage("gui", LOG_DEBUG, "CWrapperGUI::CTOR");
        return new CWrapperGUI();
    } catch (...) {
        // The caller gets null instead of an exception, whether logging or construction failed.
        return nullptr;
    }
}

CWrapperGUI::~CWrapperGUI()
{
    try {
        CLog::LogMessage("gui", LOG_DEBUG, "CWrapperGUI::DTOR");
    } catch (...) {
        // A destructor never throws; the line is only lost.
    }
    // Only the pointer is dropped; the host object is not deleted here.
    mFakeHost = nullptr;
}

HostBridge::IFakeHost* CWrapperGUI::HostObject() const
{
    // The cast gives null for an absent parameters object or one of another type, so callers have
    // to test the result.
    auto* parameters = dynamic_cast<HostBridge_Parameters*>(GetEffectParameters());
    return parameters != nullptr ? parameters->FakeHost() : nullptr;
}

void CWrapperGUI::CreateViewContents()
{
    CLog::LogMessage("gui", LOG_DEBUG, "CWrapperGUI::CreateViewContents");
}

void CWrapperGUI::CreateViewContainer()
{
    try {
        CLog::LogMessage("gui", LOG_DEBUG, "CWrapperGUI::CreateViewContainer");
        mFakeHost = HostObject();
        if (mFakeHost != nullptr)
            mFakeHost->CreateGUI(GetViewContainer());
    } catch (const std::exception& error) {
        CLog::LogMessage("gui", LOG_ERROR, "CWrapperGUI::CreateViewContainer: ", error.what());
    }
}

void CWrapperGUI::DeleteViewContainer()
{
    try {
        CLog::LogMessage("gui", LOG_DEBUG, "CWrapperGUI::DeleteViewContainer");
        if (mFakeHost != nullptr)
            mFakeHost->CloseEditor();
    } catch (const std::exception& error) {
        CLog::LogMessage("gui", LOG_ERROR, "CWrapperGUI::DeleteViewContainer: ", error.what());
    }
}

AAX_Result CWrapperGUI::GetViewSize(AAX_Point* size) const
{
    try {
        CLog::LogMessage("gui", LOG_DEBUG, "CWrapperGUI::GetViewSize");
        HostBridge::IFakeHost* host = HostObject();
        // Without a host object the size stays untouched and the call still reports success.
        if (host != nullptr && size != nullptr)
            host->GetViewSize(size->horz, size->vert);
    } catch (const std::exception& error) {
        CLog::LogMessage("gui", LOG_ERROR, "CWrapperGUI::GetViewSize: ", error.what());
    }
    return AAX_SUCCESS;
}

AAX_Result CWrapperGUI::TimerWakeup()
{
    try {
        // Looked up on each tick, so the timer does not depend on a view container having been
        // created.
        if (HostBridge::IFakeHost* host = HostObject())
            host->TimerWakeup();
    } catch (const std::exception& error) {
        CLog::LogMessage("gui", LOG_ERROR, "CWrapperGUI::TimerWakeup: ", error.what());
    }
    return AAX_SUCCESS;
}
