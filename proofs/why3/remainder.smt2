; The closed form Gappa takes as a hint for the batches' truncation (FILTER.md §4, filter_s4.py):
; with s = √x, t = √(x + j), r = √(1 + j/x), sf = √(x − 8), sg = √(1 − 8/x), x > 8,
;   (t − s − j/(2s) + j²/(8xs))·(x − 8)²·sf = j³(r + 3)/(8(r + 1)³)·(1 − 8/x)²·sg.
; z3 answers unsat: no x, j make the two sides differ.
(declare-const x Real) (declare-const j Real)
(declare-const s Real) (declare-const t Real) (declare-const r Real)
(declare-const sf Real) (declare-const sg Real)
(assert (> x 8.0)) (assert (>= j (- 8.0))) (assert (<= j 7.0))
(assert (> s 0.0)) (assert (= (* s s) x))
(assert (> t 0.0)) (assert (= (* t t) (+ x j)))
(assert (> r 0.0)) (assert (= (* r r) (+ 1.0 (/ j x))))
(assert (> sf 0.0)) (assert (= (* sf sf) (- x 8.0)))
(assert (> sg 0.0)) (assert (= (* sg sg) (- 1.0 (/ 8.0 x))))
(assert (not (= (* (+ (- t s) (- (/ j (* 2.0 s))) (/ (* j j) (* 8.0 x s))) (* (- x 8.0) (- x 8.0) sf))
                (* (/ (* j j j (+ r 3.0)) (* 8.0 (+ r 1.0) (+ r 1.0) (+ r 1.0)))
                   (* (- 1.0 (/ 8.0 x)) (- 1.0 (/ 8.0 x)) sg)))))
(check-sat)
