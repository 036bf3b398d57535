.pragma library
// How a dialog holds the keyboard: when it shows, it remembers where the
// keyboard was and moves it inside; the screen host keeps Tab inside while it
// shows (its `keepsKeyboard`); when it hides, the keyboard goes back.

function inside(item, ancestor) {
    for (var i = item; i; i = i.parent) {
        if (i === ancestor)
            return true
    }
    return false
}

// The first control of `dialog` in Tab order, or null.
function firstControl(dialog) {
    var next = dialog
    for (var guard = 0; guard < 512; ++guard) {
        next = next.nextItemInFocusChain(true)
        if (!next || next === dialog)
            return null
        if (inside(next, dialog) && next.visible && next.enabled)
            return next
    }
    return null
}

// Called from the dialog's onVisibleChanged with the window's focus item and
// content item; `first` is where the keyboard starts (null: the first control).
// The shown dialog (or loader) that holds `item`, or null.
function holderOf(item) {
    for (var i = item; i; i = i.parent) {
        if (i.keepsKeyboard === true && i.visible)
            return i
    }
    return null
}

function follow(dialog, first, focused, content) {
    if (dialog.visible) {
        // Over another dialog or the loader, the keyboard goes back past it,
        // to where that one would have given it.
        var holder = focused ? holderOf(focused) : null
        if (holder && holder !== dialog)
            dialog.returnFocus = holder.returnFocus
        else if (focused && focused !== content && !inside(focused, dialog))
            dialog.returnFocus = focused
        var target = first && first.visible ? first : firstControl(dialog)
        if (target)
            target.forceActiveFocus()
        else
            dialog.forceActiveFocus()
        return
    }
    var back = dialog.returnFocus
    dialog.returnFocus = null
    // Only when the keyboard was in the dialog (or nowhere): a dialog that
    // hides after the student moved on leaves the keyboard where it is.
    if (focused && focused !== content && !inside(focused, dialog))
        return
    if (back && back.visible && back.enabled)
        back.forceActiveFocus()
    else if (dialog.parent)
        dialog.parent.forceActiveFocus()
}
