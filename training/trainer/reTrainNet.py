#!/usr/bin/env python3
"""A training run that starts from the net's current text weights:
python reTrainNet.py NAME (see net_trainer.py)."""
import net_trainer

net_trainer.run(continue_run=True)
