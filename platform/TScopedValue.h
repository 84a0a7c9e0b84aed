// A variable holding a value for as long as a scope lives: the earlier value comes back however
// the scope ends, an exception included. For the marks that say "the program is changing this
// itself" (busy states, the view's list updates), which a hand-written reset can miss.
#pragma once

template <typename T> class TScopedValue {
public:
    TScopedValue(T& variable, T value)
        : Variable(variable)
        , Outer(variable)
    {
        Variable = value;
    }
    ~TScopedValue() { Variable = Outer; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& Variable;
    T Outer;
};
