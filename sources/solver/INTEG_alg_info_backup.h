#pragma once
// Copies of the unknown values, derivatives and residues that the steady solve keeps while it
// tries a solution; `count` reals each, all absent (count 0) when empty. Owns the three arrays.
class INTEG_alg_info_backup {
public:
    INTEG_alg_info_backup() = default;
    INTEG_alg_info_backup(const INTEG_alg_info_backup&) = delete;
    INTEG_alg_info_backup& operator=(const INTEG_alg_info_backup&) = delete;
    virtual ~INTEG_alg_info_backup()
    {
        delete[] values;
        delete[] derivatives;
        delete[] residues;
    }

    double* values = nullptr;
    double* derivatives = nullptr;
    double* residues = nullptr;
    int count = 0;
};
