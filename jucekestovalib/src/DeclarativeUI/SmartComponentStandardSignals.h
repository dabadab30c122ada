/*
 * Holds the owning pointers for the standard signals, one field for each name that
 * SmartComponent::CreateSignal matches itself. A null field means the name has not been asked for
 * yet, so code that emits a signal has to test its pointer first. The template argument tells what
 * the signal carries: a text, an int or nothing.
 */
#pragma once

// The standard signal objects of a smart component (shared by its two source files).

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// The standard signals, made on first request.
struct SmartComponent::StandardSignals
{
    // Same signature as mouseDown, so only the name sent to CreateSignal tells the two apart.
    std::unique_ptr<Signal<void(const std::string&)>> componentChanged;
    std::unique_ptr<Signal<void(const std::string&)>> mouseDown;
    std::unique_ptr<Signal<void()>> mouseDownVoid;
    std::unique_ptr<Signal<void()>> mouseUpVoid;
    std::unique_ptr<Signal<void()>> mouseDoubleClickVoid;
    std::unique_ptr<Signal<void(int)>> mouseHover;
    std::unique_ptr<Signal<void()>> isVisible;
    std::unique_ptr<Signal<void()>> isNotVisible;
    std::unique_ptr<Signal<void(int)>> visibilityChanged;
    std::unique_ptr<Signal<void()>> switchToVisible;
    std::unique_ptr<Signal<void()>> switchToNotVisible;
    std::unique_ptr<Signal<void(int)>> heightChanged;
    std::unique_ptr<Signal<void(int)>> widthChanged;
    std::unique_ptr<Signal<void(int)>> componentDraggedY;
    std::unique_ptr<Signal<void(const std::string&)>> textChanged;
    std::unique_ptr<Signal<void()>> textChangedVoid;
    std::unique_ptr<Signal<void(const std::string&)>> newTooltipMessage;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
